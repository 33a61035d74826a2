// The record of a run in the user's state folder: where it is, how it is
// guarded, what it holds and weighs, the records of earlier runs kept, and a
// record that cannot be written stopping the run before any file is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kAppendRun = chooseMethod(2) + typeText("T") + kRunAndQuit;

// The record's last line is its end line, which names its own offset.
bool endsSettled(const std::string& record) {
  const std::size_t at = record.rfind("\nend ") + 1;
  if (at == 0 || !record.ends_with("\n")) return false;
  const std::string line = record.substr(at);
  return line.starts_with("end " + std::to_string(at) + " ") && line.size() == 4 + std::to_string(at).size() + 18;
}

TEST(Record, EveryRunThatEditsKeepsARecordOfWhatItTookOut) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "old a\n");
  writeFile(folder.path() / "b.txt", "old b\n");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  std::vector<fs::path> first = recordsIn(folder.stateHome());
  ASSERT_EQ(first.size(), 1u);
  const std::string record = readFile(first[0]);
  EXPECT_TRUE(record.starts_with("vask-record 3\n")) << record;
  // An insertion takes nothing out: the old content is not in it.
  EXPECT_EQ(record.find("old a\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("old b\n"), std::string::npos) << record;
  EXPECT_TRUE(endsSettled(record)) << record;

  ASSERT_EQ(runVask(folder.path(), kAppendRun).status, 0);
  std::vector<fs::path> second = recordsIn(folder.stateHome());
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(readFile(second[1]).find("old a"), std::string::npos);

  // A run that edits nothing leaves no record.
  ASSERT_EQ(runVask(folder.path(), typeFileType("none") + kAppendRun).status, 0);
  EXPECT_EQ(recordsIn(folder.stateHome()), second);
}

// What a record weighs: what the run takes out, its lengths and the file's
// name, whatever the size of the file (here one larger than the buffer).
TEST(Record, WeighsWhatTheRunTakesOutNotTheFile) {
  const std::string page = pageOfLines(3u << 20);
  const struct {
    const char* name;
    std::string setup;
    std::size_t most;  // bytes, beyond the record's head and the file's name
  } methods[] = {
      {"insert at the beginning", chooseMethod(1) + typeText("T"), 256},
      {"insert at the end", chooseMethod(2) + typeText("T"), 256},
      {"insert into place", chooseReplace("line 7 of a page") + typeText("T"), 256 + 17},
      {"from/to", chooseFromTo("line 7 of a page", "line 9 of a page") + typeText("T"), 256 + 34},
      {"replace files", chooseMethod(6) + typeText("T"), 256 + page.size()},
  };
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", page);
    ASSERT_EQ(runVask(folder.path(), method.setup + kRunAndQuit).status, 0);
    std::vector<fs::path> records = recordsIn(folder.stateHome());
    ASSERT_EQ(records.size(), 1u);
    const std::size_t head =
        std::string("vask-record 2\ntime 1234567890\nfolder 0:\ntype 3:txt\nmethod 25:Insert into place from/to\n")
            .size();
    EXPECT_LE(fs::file_size(records[0]), head + (folder.path() / "a.txt").string().size() + method.most);
  }
}

TEST(Record, IsPrivateToTheUser) {
  VASK_SKIP_UNDER_WINE("POSIX permissions");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  const fs::path home = folder.stateHome() / "deeper" / "state";
  ASSERT_EQ(runVask(folder.path(), kAppendRun, {{"XDG_STATE_HOME=" + home.string()}}).status, 0);
  struct stat status {};
  ASSERT_EQ(stat((home / "vask").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  std::vector<fs::path> records = recordsIn(home);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(stat(records[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Each way a record cannot be written: the run stops before the first file
// is touched, saying where and why.
TEST(Record, UnwritableRecordStopsBeforeAnyEdit) {
  VASK_SKIP_UNDER_WINE("POSIX permissions and links");
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& home);
    std::string reason;
  };
  const Case cases[] = {
      {"the state folder is a file", [](const fs::path& home) { writeFile(home / "vask", ""); },
       "it is a symbolic link or not a folder"},
      {"a planted link",
       [](const fs::path& home) {
         fs::create_directory(home / "elsewhere");
         fs::create_directory_symlink(home / "elsewhere", home / "vask");
       },
       "it is a symbolic link or not a folder"},
      {"others may write in it",
       [](const fs::path& home) {
         fs::create_directory(home / "vask");
         fs::permissions(home / "vask", fs::perms(0777));
       },
       "other users may write in it"},
      {"no permission",
       [](const fs::path& home) {
         fs::create_directory(home / "vask");
         fs::permissions(home / "vask", fs::perms(0500));
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (geteuid() == 0 && std::string(c.reason) == "Permission denied") continue;  // root writes anywhere
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    c.prepare(folder.stateHome());
    VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("\nCannot write the record of this run in " + (folder.stateHome() / "vask").string() +
                              ": " + c.reason + "\nError write file. Program terminated."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    fs::permissions(folder.stateHome() / "vask", fs::perms(0700));
  }
}

// A full disk under the record: files edited before keep their record, the
// file whose record could not be written is untouched.
TEST(Record, FullDiskStopsBeforeTheFileWhoseRecordDoesNotFit) {
  VASK_SKIP_UNDER_WINE("mounts a tmpfs");
  ScratchFolder folder;
  TmpfsMount disk(folder.stateHome(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  writeFile(folder.path() / "a.txt", "small\n");
  writeFile(folder.path() / "b.txt", std::string(200 * 1024, 'b'));
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("Cannot write the record of this run in"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\nsmall\n\n" + kMarker);
  EXPECT_EQ(readFile(folder.path() / "b.txt"), std::string(200 * 1024, 'b'));
  std::vector<fs::path> records = recordsIn(folder.stateHome());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(readFile(records[0]).find("a.txt"), std::string::npos);
  EXPECT_EQ(readFile(records[0]).find("b.txt"), std::string::npos);
}

}  // namespace
}  // namespace vask::testing

namespace vask::testing {
namespace {

// A run held at its second file (the test holds that file's lock): a start of
// another vask meanwhile takes its record for a run still going and repairs
// nothing; a second run at the same time waits for it, then keeps a whole
// record of its own.
TEST(Record, ARunStillGoingIsNotTakenForOneCutOff) {
  VASK_SKIP_UNDER_WINE("holds a POSIX lock");
  ScratchFolder folder;
  fs::create_directories(folder.path() / "one");
  fs::create_directories(folder.path() / "two");
  writeFile(folder.path() / "one" / "a.txt", "a\n");
  writeFile(folder.path() / "one" / "b.txt", "b\n");
  writeFile(folder.path() / "two" / "c.txt", "c\n");
  int held = open((folder.path() / "one" / "b.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask first = startVask(folder.path(), {});
  const std::string script = typeDirectory("one/") + chooseMethod(1) + typeText("T") + kRunAndQuit;
  ASSERT_EQ(write(first.inputFd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  waitUntil([&] { return readFile(folder.path() / "one" / "a.txt") != "a\n"; });
  ASSERT_EQ(readFile(folder.path() / "one" / "a.txt"), "T\na\n\n" + kMarker);

  VaskRun start = runVask(folder.path(), "~");
  EXPECT_EQ(start.output.find("cut off"), std::string::npos) << start.output;
  // A second run waits for the first before it records anything.
  RunningVask second = startVask(folder.path(), {});
  writeInput(second, typeDirectory("two/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  readUntil(second, "waiting for another vask at work on the records in ");
  EXPECT_EQ(readFile(folder.path() / "two" / "c.txt"), "c\n");

  close(held);
  VaskRun firstEnd = finishVask(first);
  EXPECT_EQ(firstEnd.status, 0) << firstEnd.output;
  EXPECT_EQ(finishVask(second).status, 0);
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 2u);
  EXPECT_EQ(readFile(folder.path() / "one" / "b.txt"), "T\nb\n\n" + kMarker);
  // Both records are whole; the newest (the second run's) is the one undone.
  for (const fs::path& record : recordsIn(folder.stateHome())) EXPECT_TRUE(endsSettled(readFile(record)));
  VaskOptions undo;
  undo.arguments = {"--undo"};
  EXPECT_EQ(runVask(folder.path(), "y\n", undo).status, 0);
  EXPECT_EQ(readFile(folder.path() / "two" / "c.txt"), "c\n");
  EXPECT_EQ(readFile(folder.path() / "one" / "a.txt"), "T\na\n\n" + kMarker);
}

}  // namespace
}  // namespace vask::testing
