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
#include <set>
#include <string>
#include <vector>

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

// The names in folder, dot files included, but for the records' lock file,
// which stays.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != "lock") names.insert(entry.path().filename().string());
  return names;
}

// The fault-injecting vask in folder, its temporary folder tmp/ beside it,
// with no record of an earlier run for its start to repair.
VaskRun runFaulty(const fs::path& folder, const std::string& input, const std::string& fault) {
  fs::remove_all(currentStateHome() / "vask");
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"TMPDIR=" + (folder / "tmp").string(), "VASK_FAULT=" + fault};
  return runVask(folder / "work", input, options);
}

VaskRun startIn(const fs::path& folder, const std::vector<std::string>& arguments = {}) {
  VaskOptions options;
  options.environment = {"TMPDIR=" + (folder / "tmp").string()};
  options.arguments = arguments;
  return runVask(folder / "work", arguments.empty() ? "~" : "y\n", options);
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

// Killed while its first file, too large for memory, streams into the
// scratch file beside the record, or as that file is made: the record holds
// no entry yet, and the next start removes both; nothing is left to undo.
TEST(LeftBehind, AKillWhileTheFirstLargeFileStreamsLeavesNothingAfterTheNextStart) {
  VASK_SKIP_UNDER_WINE("the fault shim");
  const std::string page(3 << 20, 'a');
  for (const char* fault : {"0:kill:pwritev", "1:kill:pwritev"}) {
    SCOPED_TRACE(fault);
    ScratchFolder folder;
    fs::create_directories(folder.path() / "work");
    fs::create_directories(folder.path() / "tmp");
    writeFile(folder.path() / "work" / "a.txt", page);
    EXPECT_EQ(runFaulty(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, fault).status, 128 + SIGKILL);
    const fs::path records = folder.stateHome() / "vask";
    ASSERT_EQ(namesIn(records),
              (std::set<std::string>{"run-00000000000000000001.record", "run-00000000000000000001.scratch"}));
    VaskRun start = startIn(folder.path());
    EXPECT_EQ(start.status, 0) << start.output;
    EXPECT_TRUE(namesIn(records).empty());
    EXPECT_EQ(startIn(folder.path(), {"--undo"}).output, "Nothing to undo.\n");
    EXPECT_EQ(readFile(folder.path() / "work" / "a.txt"), page);
    EXPECT_TRUE(namesIn(folder.path() / "tmp").empty());
  }
}

// The scratch file in the temporary folder that a killed run leaves goes at
// the next start; one a running vask holds, and one kept and named at a stop
// for the new content it holds, stay.
TEST(LeftBehind, TheNextStartRemovesOnlyScratchFilesOfVasksNoLongerRunning) {
  VASK_SKIP_UNDER_WINE("the fault shim and flock");
  ScratchFolder folder;
  const fs::path tmp = folder.path() / "tmp";
  fs::create_directories(folder.path() / "work");
  fs::create_directories(tmp);
  writeFile(folder.path() / "work" / "a.txt", "a\n");
  writeFile(folder.path() / "work" / "b.txt", "b\n");
  const std::string replace = chooseMethod(6) + typeText("T") + kRunAndQuit;
  // A close that fails after the write: the scratch file is kept and named.
  VaskRun failed = runFaulty(folder.path(), replace, "0:5:close");
  EXPECT_EQ(failed.status, 2) << failed.output;
  ASSERT_NE(failed.output.find(" is kept in:\n"), std::string::npos) << failed.output;
  const std::set<std::string> kept = namesIn(tmp);
  ASSERT_EQ(kept.size(), 1u);
  // Killed as it writes the new content to the scratch file, before any file.
  EXPECT_EQ(runFaulty(folder.path(), replace, "0:kill:pwritev").status, 128 + SIGKILL);
  std::set<std::string> killedToo = namesIn(tmp);
  ASSERT_EQ(killedToo.size(), 2u);
  killedToo.erase(*kept.begin());
  const std::string killed = *killedToo.begin();
  // A vask still going, waiting for b.txt with its scratch file open.
  int held = open((folder.path() / "work" / "b.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask running = startVask(folder.path() / "work", {{"TMPDIR=" + tmp.string()}});
  writeInput(running, chooseMethod(6) + typeText("U") + "5\ny\n");
  readUntil(running, "\nwaiting for another program that holds b.txt");
  std::set<std::string> live = namesIn(tmp);
  live.erase(killed);
  live.erase(*kept.begin());
  ASSERT_EQ(live.size(), 1u);

  EXPECT_EQ(startIn(folder.path()).status, 0);
  std::set<std::string> left = kept;
  left.insert(*live.begin());
  EXPECT_EQ(namesIn(tmp), left);
  close(held);
  writeInput(running, "~");
  EXPECT_EQ(finishVask(running).status, 0);
  EXPECT_EQ(namesIn(tmp), kept);
}

}  // namespace
}  // namespace vask::testing
