// The way back in order: strictly the newest run first, never an older one
// past a record that cannot be read or a run cut off and not set right; one
// vask at a time at work on the records; files that cannot be put back left
// for good only on a typed yes; record numbers that never wrap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kInsert = chooseMethod(1) + typeText("T") + kRunAndQuit;
const std::string kEdited = "T\nx\n\n" + kMarker;
const std::string kEditedTwice = "T\n" + kEdited + "\n" + kMarker;
const std::string kAtWork = "Another vask is at work on the records in ";

VaskOptions withArguments(std::vector<std::string> arguments) {
  VaskOptions options;
  options.arguments = std::move(arguments);
  return options;
}

VaskRun undo(const fs::path& folder, const std::string& input, std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"--undo"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return runVask(folder, input, withArguments(arguments));
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An undo or a show while a run is at work, or while another undo waits at
// its question, stops, status 2, and changes nothing; a second run waits for
// the first, so the two runs over the same files are taken back newest first.
TEST(UndoOrder, OneVaskAtATimeWorksOnTheRecords) {
  VASK_SKIP_UNDER_WINE("holds a POSIX lock");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  writeFile(folder.path() / "b.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);  // the run before both

  int held = open((folder.path() / "b.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask first = startVask(folder.path());
  writeInput(first, kInsert);
  readUntil(first, "waiting for another program that holds b.txt");
  ASSERT_EQ(readFile(folder.path() / "a.txt"), kEditedTwice);
  for (const char* action : {"--undo", "--show"}) {
    SCOPED_TRACE(action);
    VaskRun during = runVask(folder.path(), "y\n", withArguments({action}));
    EXPECT_EQ(during.status, 2) << during.output;
    EXPECT_TRUE(holds(during.output, kAtWork)) << during.output;
  }
  RunningVask second = startVask(folder.path());
  writeInput(second, kInsert);
  readUntil(second, "waiting for another vask at work on the records in ");
  close(held);
  EXPECT_EQ(finishVask(first).status, 0);
  EXPECT_EQ(finishVask(second).status, 0);
  const std::string thrice = "T\n" + kEditedTwice + "\n" + kMarker;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), thrice);
  EXPECT_EQ(readFile(folder.path() / "b.txt"), thrice);

  RunningVask asking = startVask(folder.path(), withArguments({"--undo"}));
  readUntil(asking, "Take it back (y/n)? ");
  VaskRun meanwhile = undo(folder.path(), "y\n");
  EXPECT_EQ(meanwhile.status, 2) << meanwhile.output;
  EXPECT_TRUE(holds(meanwhile.output, kAtWork)) << meanwhile.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), thrice);
  writeInput(asking, "y\n");
  EXPECT_EQ(finishVask(asking).status, 0);
  // The second run wrote last: it was taken back first.
  EXPECT_EQ(readFile(folder.path() / "a.txt"), kEditedTwice);
  EXPECT_EQ(undo(folder.path(), "y\n").status, 0);
  EXPECT_EQ(undo(folder.path(), "y\n").status, 0);
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(readFile(folder.path() / name), "x\n") << name;
}

// A record given the largest number a record can have: the next run is
// refused before it edits a file, the undo takes that record first, and
// then runs are recorded again.
TEST(UndoOrder, RecordNumbersNeverWrap) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
  std::vector<fs::path> records = recordsIn(folder.stateHome());
  ASSERT_EQ(records.size(), 1u);
  const std::string largest = "run-18446744073709551615.record";
  fs::rename(records[0], records[0].parent_path() / largest);
  VaskRun refused = runVask(folder.path(), kInsert);
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_TRUE(holds(refused.output, largest + " has the largest number a record can have")) << refused.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), kEdited);
  EXPECT_EQ(undo(folder.path(), "y\n").status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "x\n");
  EXPECT_EQ(runVask(folder.path(), kInsert).status, 0);
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
}

// The newest record held by another program, damaged, or not a file that
// can be read: the undo and the show name it and why, status 2, take
// nothing back, and keep it.
TEST(UndoOrder, ANewestRecordThatCannotBeReadIsNamedAndKept) {
  struct Case {
    const char* name;
    bool posixOnly;
    std::string reason;
  };
  const Case cases[] = {
      {"held by another program", true, "another program holds it"},
      {"a byte changed in its middle", false, "it is damaged"},
      {"a folder in its place", true, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (kUnderWine && c.posixOnly) continue;
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "x\n");
    ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
    ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
    std::vector<fs::path> records = recordsIn(folder.stateHome());
    ASSERT_EQ(records.size(), 2u);
    const fs::path& newest = records[1];
    int held = -1;
    if (c.reason == "another program holds it") {
      held = open(newest.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    } else if (c.reason == "it is damaged") {
      std::string bytes = readFile(newest);
      // The last digit of the entry's own digest, just before the end line.
      const std::size_t at = bytes.rfind("\nend ");
      ASSERT_NE(at, std::string::npos) << bytes;
      bytes[at - 1] = bytes[at - 1] == '0' ? '1' : '0';
      writeFile(newest, bytes);
    } else {
      fs::remove(newest);
      fs::create_directory(newest);
    }
    for (const char* action : {"--undo", "--show"}) {
      SCOPED_TRACE(action);
      VaskRun run = runVask(folder.path(), "y\n", withArguments({action}));
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_TRUE(holds(run.output, "Cannot read the record " + newest.filename().string() + ": " + c.reason))
          << run.output;
      EXPECT_EQ(readFile(folder.path() / "a.txt"), kEditedTwice);
      EXPECT_TRUE(fs::exists(newest));
      EXPECT_TRUE(fs::exists(records[0]));
    }
    if (held >= 0) close(held);
  }
}

// The newest run cut off while writing a file whose folder is then moved
// away: the undo and the show take nothing back, status 2. Once the folder
// is back, the start sets the file right, and two undos give back what the
// files held before both runs.
TEST(UndoOrder, ARunCutOffIsNeverPassedOver) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "d" / "a.txt", "x\n");
  writeFile(folder.path() / "d" / "b.txt", "x\n");
  const std::string run = typeDirectory("d/") + kInsert;
  ASSERT_EQ(runVask(folder.path(), run).status, 0);
  VaskOptions killed;
  killed.binary = VASK_FAULTY_BINARY;
  // The writes: a.txt's entry, a.txt, b.txt's entry; killed before b.txt's.
  killed.environment = {"VASK_FAULT=3:kill:pwritev"};
  ASSERT_EQ(runVask(folder.path(), run, killed).status, 128 + 9);
  ASSERT_EQ(readFile(folder.path() / "d" / "a.txt"), kEditedTwice);
  fs::rename(folder.path() / "d", folder.path() / "away");
  for (const char* action : {"--undo", "--show"}) {
    SCOPED_TRACE(action);
    VaskRun during = runVask(folder.path(), "y\n", withArguments({action}));
    EXPECT_EQ(during.status, 2) << during.output;
    EXPECT_TRUE(holds(during.output, "The last run was cut off while writing d/b.txt, which cannot be opened: "))
        << during.output;
    EXPECT_TRUE(holds(during.output, "is of a run or an undo cut off and not set right yet")) << during.output;
    EXPECT_EQ(recordsIn(folder.stateHome()).size(), 2u);
  }
  fs::rename(folder.path() / "away", folder.path() / "d");
  EXPECT_EQ(readFile(folder.path() / "d" / "a.txt"), kEditedTwice);
  EXPECT_EQ(runVask(folder.path(), "~").status, 0);
  VaskRun newest = undo(folder.path(), "y\n");
  EXPECT_EQ(newest.status, 0) << newest.output;
  EXPECT_EQ(readFile(folder.path() / "d" / "a.txt"), kEdited);
  EXPECT_EQ(undo(folder.path(), "y\n").status, 0);
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(readFile(folder.path() / "d" / name), "x\n") << name;
}

// A file of the newest run deleted, then its folder: each undo names it and
// asks whether to leave it for good. A no, and the end of input (--yes
// answers only the question of the run), keep it in the record; a typed yes
// lets it go, and the next undo takes back the run before.
TEST(UndoOrder, AFileThatCannotBePutBackIsLeftOnlyOnAYes) {
  ScratchFolder folder;
  writeFile(folder.path() / "top.txt", "x\n");
  writeFile(folder.path() / "d" / "a.txt", "x\n");
  writeFile(folder.path() / "d" / "b.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), kInsert).status, 0);
  ASSERT_EQ(runVask(folder.path(), typeDirectory("d/") + kInsert).status, 0);
  fs::remove(folder.path() / "d" / "a.txt");
  const std::string asked =
      "\n1 file of that run is not put back: d/a.txt.\nLeave it as it is for good, and go on to the run before "
      "(y/n)? ";
  const std::string kept = "\nIt stays in the record of that run: the next vask --undo tries again.\n";
  struct Step {
    const char* name;
    std::string input;
    std::vector<std::string> more;
    std::string said;
  };
  const Step steps[] = {
      {"a no", "y\nmaybe\nn\n", {}, asked + "\n" + asked.substr(asked.find("Leave")) + kept},
      {"the end of input, with --yes", "", {"--yes"}, asked + "n" + kept},
      {"--batch, which reads no yes", "y\n", {"--yes", "--batch"}, asked + "n" + kept},
      {"a yes", "y\n", {"--yes"}, asked + "\nIt is left as it is for good: d/a.txt.\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (std::string(step.name) == "the end of input, with --yes") fs::remove_all(folder.path() / "d");
    VaskRun run = undo(folder.path(), step.input, step.more);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(holds(run.output, "\nNot put back now: d/a.txt cannot be opened: ")) << run.output;
    EXPECT_TRUE(run.output.ends_with(step.said)) << run.output;
    EXPECT_EQ(readFile(folder.path() / "top.txt"), kEdited);
  }
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
  VaskRun before = undo(folder.path(), "y\n");
  EXPECT_EQ(before.status, 0) << before.output;
  EXPECT_TRUE(holds(before.output, "in the folder \"\", file type \"txt\", changed 1 file")) << before.output;
  EXPECT_EQ(readFile(folder.path() / "top.txt"), "x\n");
}

// With the state folder out of reach (a file in the way), the undo says so,
// status 2; a state folder no run ever made is still nothing to undo.
TEST(UndoOrder, AStateFolderOutOfReachIsSaid) {
  VASK_SKIP_UNDER_WINE("XDG_STATE_HOME");
  ScratchFolder folder;
  writeFile(folder.path() / "state-file", "");
  for (const char* action : {"--undo", "--show"}) {
    SCOPED_TRACE(action);
    VaskOptions options = withArguments({action});
    options.environment = {"XDG_STATE_HOME=" + (folder.path() / "state-file").string()};
    VaskRun run = runVask(folder.path(), "", options);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(holds(run.output, "Cannot read the records in " + (folder.path() / "state-file").string() +
                                      "/vask: it is a symbolic link or not a folder"))
        << run.output;
    options.environment = {"XDG_STATE_HOME=" + (folder.path() / "never-made").string()};
    run = runVask(folder.path(), "", options);
    EXPECT_EQ(run.status, 0) << run.output;
  }
}

}  // namespace
}  // namespace vask::testing
