// What a kill leaves behind, and what the next start makes of it: a kill
// while the run waits for another program finishes nothing twice and takes
// back nothing finished; no scratch file outlives the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

VaskRun undo(const fs::path& folder) {
  VaskOptions options;
  options.arguments = {"--undo"};
  return runVask(folder, "y\n", options);
}

// Killed while it waits for the lock on the next file, the run has written
// the files before it whole: the next start leaves them as the run made them,
// and the undo puts them back.
TEST(LeftBehind, AKillWhileWaitingForALockLeavesTheFilesWrittenWritten) {
  VASK_SKIP_UNDER_WINE("flock and SIGKILL");
  const struct {
    const char* name;
    std::string setup;
  } methods[] = {
      {"insert at the beginning", chooseMethod(1)},
      {"insert at the end", chooseMethod(2)},
      {"replace files", chooseMethod(6)},
  };
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "b.txt", "b\n");
    int held = open((folder.path() / "b.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RunningVask running = startVask(folder.path());
    writeInput(running, method.setup + typeText("T") + "5\ny\n");
    readUntil(running, "\nwaiting for another program that holds b.txt");
    const std::string written = readFile(folder.path() / "a.txt");
    EXPECT_NE(written, "a\n");
    kill(running.pid, SIGKILL);
    EXPECT_EQ(finishVask(running).status, 128 + SIGKILL);
    close(held);
    VaskRun start = runVask(folder.path(), "~");
    EXPECT_EQ(start.status, 0) << start.output;
    EXPECT_EQ(start.output.find("cut off"), std::string::npos) << start.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), written);
    EXPECT_EQ(readFile(folder.path() / "b.txt"), "b\n");
    VaskRun back = undo(folder.path());
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(readTree(folder.path()), (std::map<std::string, std::string>{{"a.txt", "a\n"}, {"b.txt", "b\n"}}));
  }
}

}  // namespace
}  // namespace vask::testing
