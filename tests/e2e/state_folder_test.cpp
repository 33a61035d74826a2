// Where the state folder is made, and when: only for a run that has
// something to record, and never in a home that is not the running user's.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// A start that repairs nothing, an undo with nothing to undo, and a run that
// edits no file have nothing to record: no folder is made for them. The first
// run that edits a file makes it.
TEST(StateFolder, IsMadeOnlyForARunThatHasSomethingToRecord) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"a start that quits", "~", {}},
      {"an undo with nothing to undo", "", {"--undo"}},
      {"a run that edits no file", typeFileType("none") + chooseMethod(1) + typeText("T") + kRunAndQuit, {}},
  };
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaskOptions options;
    options.arguments = c.arguments;
    VaskRun run = runVask(folder.path(), c.input, options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(folder.stateHome() / "vask"));
  }
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_directory(folder.stateHome() / "vask"));
}

// sudo -E keeps the caller's HOME: nothing is made in a home that belongs to
// another user, neither at a start nor for a run's record, which goes to the
// home the running user's password entry names.
TEST(StateFolder, IsNeverMadeInAnotherUsersHome) {
  VASK_SKIP_UNDER_WINE("POSIX owners and users");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a home another owner and to run as another user";
  ScratchFolder folder;
  chmod(folder.path().c_str(), 0777);
  const fs::path home = folder.path() / "home";
  fs::create_directory(home);

  // Root, with the HOME of a user 12345: a start, and an undo.
  ASSERT_EQ(chown(home.c_str(), 12345, 12345), 0);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--undo"}}) {
    VaskOptions options;
    options.environment = {"HOME=" + home.string(), "XDG_STATE_HOME="};
    options.arguments = arguments;
    VaskRun run = runVask(folder.path(), "~", options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(home)) << "made in another user's home: " << readTree(home).begin()->first;
  }

  // The user nobody, with a HOME of root's that anyone may write in, edits a
  // file: its record goes to nobody's own home, which (as on most systems)
  // does not exist, so the run stops before the edit, naming that home.
  const passwd* nobody = getpwuid(65534);
  if (nobody == nullptr || fs::exists(nobody->pw_dir)) GTEST_SKIP() << "user 65534 has a home of its own here";
  const std::string ownState = std::string(nobody->pw_dir) + "/.local/state/vask";
  ASSERT_EQ(chown(home.c_str(), 0, 0), 0);
  chmod(home.c_str(), 0777);
  writeFile(folder.path() / "a.txt", "a\n");
  chmod((folder.path() / "a.txt").c_str(), 0666);
  VaskOptions options;
  options.environment = {"HOME=" + home.string(), "XDG_STATE_HOME="};
  options.userId = 65534;
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, options);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("\nCannot write the record of this run in " + ownState + ": "), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(home)) << "made in another user's home: " << readTree(home).begin()->first;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
}

}  // namespace
}  // namespace vask::testing
