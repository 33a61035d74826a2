// What a newcomer meets first: run.sh started from another folder, a folder
// pasted in quotes without a final separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/shown_diff.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// A folder in double quotes, as Explorer's "Copy as path" gives it, is that
// folder with or without a final separator; unquoted, it stays a name prefix.
TEST(QuotedFolder, NamesThatFolderWithoutAFinalSeparator) {
  ScratchFolder folder;
  writeFile(folder.path() / "site" / "pages" / "a.txt", "a\n");
  writeFile(folder.path() / "site" / "pages-old.txt", "kept\n");
  const std::string full = kUnderWine ? windowsPath(folder.path() / "site" / "pages") : "site\\pages";
  struct Case {
    const char* name;
    std::string typed;
    std::string working;
  };
  const std::vector<Case> cases = {
      {"quoted, with '/'", "\"site/pages\"", "Working on site/pages/a.txt"},
      {"quoted, with '\\'", "\"" + full + "\"", "Working on " + full + "\\a.txt"},
      {"unquoted: a name prefix", "site/pages", "Working on site/pages-old.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaskRun run = runVask(folder.path(), typeFileType("txt") + typeDirectory(c.typed) + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesStartingWith(run.output, "Working on "), std::vector<std::string>{c.working}) << run.output;
    EXPECT_NE(run.output.find("\nDirectory: "), std::string::npos);
  }
}

// run.sh builds, then starts vask where it was called from, so that the
// folders typed are that folder's. The build is stood in for by a cmake that
// does nothing and the vask already built.
TEST(RunScript, StartsVaskInTheFolderItWasCalledFrom) {
  VASK_SKIP_UNDER_WINE("a POSIX shell script");
  ScratchFolder folder;
  const fs::path source = folder.path() / "source";
  fs::create_directories(source / "build");
  fs::copy_file(fs::path(VASK_SOURCE_DIR) / "run.sh", source / "run.sh");
  fs::create_symlink(VASK_BINARY, source / "build" / "vask");
  writeFile(folder.path() / "bin" / "cmake", "#!/bin/sh\nexit 0\n");
  fs::permissions(folder.path() / "bin" / "cmake", fs::perms::owner_all);
  writeFile(folder.path() / "site" / "pages" / "a.txt", "a\n");
  writeFile(folder.path() / "script",
            typeFileType("txt") + typeDirectory("pages/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  const std::string command = "cd '" + (folder.path() / "site").string() + "' && PATH='" +
                              (folder.path() / "bin").string() + "':\"$PATH\" XDG_STATE_HOME='" +
                              folder.stateHome().string() + "' ../source/run.sh < ../script > ../output";
  EXPECT_EQ(runShell(command), 0) << readFile(folder.path() / "output");
  EXPECT_EQ(readFile(folder.path() / "site" / "pages" / "a.txt"), "T\na\n\n" + kMarker);
}

}  // namespace
}  // namespace vask::testing
