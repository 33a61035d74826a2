// The life of a record around its run: what a start repairs and when, when a
// record goes, what a stopped or cut-off undo leaves, and a record that
// cannot be read. None of it ever throws away a file's old content.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

VaskOptions faulty(const std::string& fault) {
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  if (!fault.empty()) options.environment = {"VASK_FAULT=" + fault};
  return options;
}

VaskOptions undoOptions(const std::string& fault = "") {
  VaskOptions options = fault.empty() ? VaskOptions{} : faulty(fault);
  options.arguments = {"--undo"};
  return options;
}

const std::string kInsert = chooseMethod(1) + typeText("T") + kRunAndQuit;
const std::string kEdited = "T\nx\n\n" + kMarker;

// A run stopped (Ctrl-C) while it waits for the lock on its second file: the
// first file is finished, and a line appended to it afterwards is the
// user's. The next start repairs nothing; the undo leaves that file, which
// changed since, and names it.
TEST(RecordLife, ARunStoppedBetweenTwoFilesLeavesNothingToRepair) {
  VASK_SKIP_UNDER_WINE("holds a POSIX lock");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  writeFile(folder.path() / "b.txt", "x\n");
  int held = open((folder.path() / "b.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask running = startVask(folder.path());
  writeInput(running, kInsert);
  readUntil(running, "waiting for another program that holds b.txt");
  kill(running.pid, SIGINT);
  EXPECT_EQ(finishVask(running).status, 130);
  close(held);
  ASSERT_EQ(readFile(folder.path() / "a.txt"), kEdited);
  writeFile(folder.path() / "a.txt", kEdited + "\nmine\n");

  VaskRun start = runVask(folder.path(), "~");
  EXPECT_EQ(start.output.find("cut off"), std::string::npos) << start.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), kEdited + "\nmine\n");
  VaskRun undo = runVask(folder.path(), "y\n", undoOptions());
  EXPECT_EQ(undo.status, 1) << undo.output;
  EXPECT_NE(undo.output.find("Left as it is: a.txt has changed since that run"), std::string::npos) << undo.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), kEdited + "\nmine\n");
}

// A vask started before another is killed in mid-write, and ending after it,
// leaves the killed run's record alone; the next start repairs its file.
TEST(RecordLife, ARunCutOffKeepsItsRecordUntilAStartRepairsIt) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  fs::create_directories(folder.path() / "one");
  fs::create_directories(folder.path() / "two");
  writeFile(folder.path() / "one" / "a.txt", "x\n");
  writeFile(folder.path() / "two" / "c.txt", "x\n");
  RunningVask earlier = startVask(folder.path());
  readUntil(earlier, "5. Add/Change files");
  // Killed just before the write over a.txt: its record ends with a flight.
  VaskRun killed = runVask(folder.path(), typeDirectory("one/") + kInsert, faulty("1:kill:pwritev"));
  ASSERT_EQ(killed.status, 128 + 9);
  writeInput(earlier, typeDirectory("two/") + kInsert);
  EXPECT_EQ(finishVask(earlier).status, 0);
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 2u);
  VaskRun start = runVask(folder.path(), "~");
  EXPECT_EQ(start.status, 0) << start.output;
  EXPECT_EQ(readFile(folder.path() / "one" / "a.txt"), "x\n");
  EXPECT_EQ(readFile(folder.path() / "two" / "c.txt"), kEdited);
}

// A read of the record that fails is an error, at a start and at an undo:
// a message, status 2, and the record as it was.
TEST(RecordLife, ARecordThatCannotBeReadIsAnError) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  // Cut off in mid-write, so that the next start must read the record.
  ASSERT_EQ(runVask(folder.path(), kInsert, faulty("1:kill:pwritev")).status, 128 + 9);
  std::vector<fs::path> records = recordsIn(folder.stateHome());
  ASSERT_EQ(records.size(), 1u);
  const std::string before = readFile(records[0]);
  for (const VaskOptions& options : {faulty("0:5:pread"), undoOptions("0:5:pread")}) {
    VaskRun run = runVask(folder.path(), "y\n~", options);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Cannot read the record " + records[0].filename().string() + ": Input/output error\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(records[0]), before);
  }
  EXPECT_EQ(runVask(folder.path(), "~").status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "x\n");
}

// An undo killed while it writes a large file back, then the start that
// finishes it killed too: the start after that finishes it, and what the
// undo had not reached yet is asked for again by the next undo.
TEST(RecordLife, AnUndoCutOffAndTheStartThatFinishesItCutOffAreFinished) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const std::string large = pageOfLines((1u << 20) + 5000);
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", large);
  writeFile(folder.path() / "b.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
  // The undo's copy of a.txt's old content over it, and the start's.
  ASSERT_EQ(runVask(folder.path(), "y\n", undoOptions("1:torn2:copy_file_range")).status, 128 + 9);
  ASSERT_EQ(runVask(folder.path(), "~", faulty("0:kill:copy_file_range")).status, 128 + 9);
  VaskRun start = runVask(folder.path(), "~");
  EXPECT_NE(start.output.find("The last undo was cut off while putting back a.txt; a.txt is put back now.\n"),
            std::string::npos)
      << start.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), large);
  VaskRun undo = runVask(folder.path(), "y\n", undoOptions());
  EXPECT_EQ(undo.status, 0) << undo.output;
  EXPECT_NE(undo.output.find("changed 1 file and created 0 files."), std::string::npos) << undo.output;
  EXPECT_EQ(readFile(folder.path() / "b.txt"), "x\n");
}

// A file that cannot be reached at its turn (here: moved away) is not put
// back, and its entry stays: with the file back, the next undo puts it back.
TEST(RecordLife, AFileOutOfReachIsLeftForTheNextUndo) {
  ScratchFolder folder;
  fs::create_directories(folder.path() / "away");
  writeFile(folder.path() / "a.txt", "x\n");
  writeFile(folder.path() / "b.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
  fs::rename(folder.path() / "b.txt", folder.path() / "away" / "b.txt");
  VaskRun first = runVask(folder.path(), "y\n", undoOptions());
  EXPECT_EQ(first.status, 1) << first.output;
  EXPECT_NE(first.output.find("Not put back now: b.txt cannot be opened: "), std::string::npos) << first.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "x\n");
  fs::rename(folder.path() / "away" / "b.txt", folder.path() / "b.txt");
  VaskRun second = runVask(folder.path(), "y\n", undoOptions());
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("changed 1 file and created 0 files."), std::string::npos) << second.output;
  EXPECT_EQ(readFile(folder.path() / "b.txt"), "x\n");
  EXPECT_EQ(runVask(folder.path(), "y\n", undoOptions()).output, "Nothing to undo.\n");
}

// An empty file of a chain's name, there before the run, that the run was
// waiting to lock when it was killed, is not the run's: it stays.
TEST(RecordLife, AChainFileThatWasThereBeforeIsNeverRemoved) {
  VASK_SKIP_UNDER_WINE("holds a POSIX lock");
  ScratchFolder folder;
  writeFile(folder.path() / "n0.txt", "");
  int held = open((folder.path() / "n0.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask running = startVask(folder.path());
  writeInput(running, chooseChain("n", "0") + typeText("T") + kRunAndQuit);
  readUntil(running, "waiting for another program that holds n0.txt");
  kill(running.pid, SIGKILL);
  finishVask(running);
  close(held);
  VaskRun start = runVask(folder.path(), "~");
  EXPECT_EQ(start.status, 0) << start.output;
  EXPECT_TRUE(fs::exists(folder.path() / "n0.txt"));
}

// A write that fails while an undo puts a file back names the file and why.
TEST(RecordLife, AFailedWriteOfAnUndoSaysWhichFileAndWhy) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
  // The note in the record, then the write over a.txt.
  VaskRun undo = runVask(folder.path(), "y\n", undoOptions("1:" + std::to_string(ENOSPC) + ":pwritev"));
  EXPECT_EQ(undo.status, 2) << undo.output;
  EXPECT_NE(undo.output.find("\nCannot write a.txt: No space left on device\nError write file. Program terminated."),
            std::string::npos)
      << undo.output;
  EXPECT_EQ(runVask(folder.path(), "~").status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), kEdited);
  EXPECT_EQ(runVask(folder.path(), "y\n", undoOptions()).status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "x\n");
}

}  // namespace
}  // namespace vask::testing
