// Standard input or output that fails (a full disk, a folder, a descriptor
// open the wrong way) is never taken for success or for the end of input.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// Said once, on standard error; the status is 2 even where all else went
// well. The reason is the system's: under Wine, Windows words it.
TEST(StandardOutput, ThatFailsIsSaidOnStandardErrorAndEndsWithStatus2) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
  };
  const Case cases[] = {
      {"the menus, then ~", {}, "~"},
      {"the menus, then a run", {}, chooseMethod(1) + typeText("T") + kRunAndQuit},
      {"the help", {"--help"}, ""},
      {"the version", {"--version"}, ""},
  };
  const std::string line = "Cannot write standard output: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    VaskOptions options;
    options.arguments = c.arguments;
    options.captureErrors = true;
    options.outputTo = "/dev/full";
    options.killAfterSeconds = static_cast<int>(kPatience.count());
    VaskRun run = runVask(folder.path(), c.input, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.errors.starts_with(line)) << run.errors;
    EXPECT_EQ(run.errors.find(line, 1), std::string::npos) << "said more than once: " << run.errors;
    if (!kUnderWine) {
      EXPECT_EQ(run.errors, line + "No space left on device\n");
    }
    // Stopped before the run: the menu it was answering was never shown.
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
  }
}

TEST(StandardInput, ThatCannotBeReadIsAStopOfItsOwn) {
  VASK_SKIP_UNDER_WINE("standard input opened from a folder or for writing only");
  struct Case {
    const char* name;
    std::string from;  // below the test folder
    int flags;
    std::string reason;
  };
  const Case cases[] = {
      {"a folder", "sub", O_RDONLY | O_DIRECTORY, "Is a directory"},
      {"a file open for writing only", "w.dat", O_WRONLY, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    fs::create_directory(folder.path() / "sub");
    writeFile(folder.path() / "w.dat", "1\n");
    VaskOptions options;
    options.inputFrom = (folder.path() / c.from).string();
    options.inputFlags = c.flags;
    options.killAfterSeconds = static_cast<int>(kPatience.count());
    VaskRun run = runVask(folder.path(), "", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("5. Add/Change files\n\nCannot read standard input: " + c.reason +
                                     "\nError read input. Program terminated."))
        << run.output;
  }
}

}  // namespace
}  // namespace vask::testing
