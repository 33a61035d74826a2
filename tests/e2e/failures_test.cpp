// Failures that really happen: a full disk, a missing scratch folder, a file
// that cannot be opened, two runs at once, a stop signal in mid-batch. In each
// case no file may lose a byte: it holds its complete old or new content.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/stopped_batch.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kWriteError = "Error write file. Program terminated.";
const std::string kOpenError = "Error open file. Program terminated.";

// A chain file that cannot be made is named, with the reason, on a line of
// its own before the message.
TEST(Failures, ChainFileThatCannotBeMadeIsNamed) {
  ScratchFolder folder;
  VaskRun run = runVask(folder.path(), typeDirectory("nosuch/") + chooseChain("n", "1") + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  const std::string line = "\n\rCannot create the chain file nosuch/n0.txt: ";
  const std::size_t at = run.output.find(line);
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::size_t lineEnd = run.output.find('\n', at + line.size());
  EXPECT_GT(lineEnd, at + line.size()) << "no reason given";
  EXPECT_EQ(run.output.substr(lineEnd), "\nError open file. Program terminated");
}

// The scratch file is made before the first file is announced, and its
// failure is told as the scratch folder's, not as that of the first file.
TEST(Failures, ScratchFileThatCannotBeCreatedStopsBeforeAnyFile) {
  struct Case {
    const char* name;
    const char* tmpdir;  // below the test folder
    std::string reason;
    bool unprivileged;
  };
  const Case cases[] = {
      {"missing folder", "no-such-folder", "No such file or directory", false},
      {"a regular file", "plain.file", "Not a directory", false},
      {"a folder without write permission", "locked", "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows names the folder as GetTempPath gives it; the other two causes
    // need POSIX file modes and errors.
    if (kUnderWine && c.reason != "No such file or directory") continue;
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    chmod((folder.path() / "a.txt").c_str(), 0666);
    writeFile(folder.path() / "plain.file", "");
    fs::create_directory(folder.path() / "locked");
    chmod((folder.path() / "locked").c_str(), 0555);
    chmod(folder.path().c_str(), 0777);
    const std::string tmpdir = (folder.path() / c.tmpdir).string();
    VaskOptions options{{"TMPDIR=" + tmpdir}};
    if (c.unprivileged && geteuid() == 0) options.userId = 65534;  // root may write anywhere
    VaskRun run = runVask(folder.path(), chooseMethod(6) + typeText("T") + kRunAndQuit, options);
    EXPECT_EQ(run.status, 2);
    const std::string shown = kUnderWine ? windowsPath(tmpdir) + "\\" : tmpdir;
    EXPECT_TRUE(run.output.ends_with("(y/n)? \nCannot create the scratch file in " + shown + ": " + c.reason + "\n" +
                                     kOpenError))
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
  }
}

TEST(Failures, FullScratchFolderStopsBeforeTheTargetIsTouched) {
  VASK_SKIP_UNDER_WINE("a tmpfs");
  ScratchFolder folder;
  // A file larger than the buffer streams into the scratch file beside the
  // record, in the state folder.
  TmpfsMount small(folder.stateHome(), 64 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string page = pageOfLines(1 << 20);
  writeFile(folder.path() / "a.txt", page);
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("\nThe scratch file in " + (folder.stateHome() / "vask").string() +
                            " is full: No space left on device\n" + kWriteError),
            std::string::npos)
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), page);
  for (const auto& entry : fs::directory_iterator(folder.stateHome() / "vask"))
    EXPECT_FALSE(entry.path().string().ends_with(".scratch")) << "the scratch file was left behind";
}

TEST(Failures, FullTargetDiskKeepsEveryFileWhole) {
  VASK_SKIP_UNDER_WINE("a tmpfs");
  struct Case {
    const char* name;
    std::string setup;
    std::string page;
  };
  const std::string large = pageOfLines(100 * 1024);
  const Case cases[] = {
      {"copy-back", chooseMethod(1) + typeText(std::string(8000, 'T')), large},
      {"append", chooseMethod(2) + typeText(std::string(8000, 'T')), large},
      {"overwrite with a longer text", chooseMethod(6) + typeText(std::string(10000, 'T')), "short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    TmpfsMount disk(folder.path() / "disk", 256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string& page = c.page;
    writeFile(folder.path() / "disk" / "a.txt", page);
    // Fill what is left, so the edit needs room the disk does not have.
    writeFile(folder.path() / "disk" / "filler.bin", std::string(1 << 20, 'f'));
    VaskRun run = runVask(folder.path(), typeDirectory("disk/") + c.setup + kRunAndQuit);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with(kWriteError)) << run.output;
    EXPECT_EQ(readFile(folder.path() / "disk" / "a.txt"), page);
  }
}

// ext2 cannot reserve space ahead, so the room is claimed another way; the
// file must still be whole when the disk is full, and right when it is not.
TEST(Failures, FileSystemThatCannotReserveSpaceKeepsFilesWhole) {
  VASK_SKIP_UNDER_WINE("an ext2 image");
  ScratchFolder folder;
  const fs::path image = folder.path() / "ext2.img";
  const fs::path disk = folder.path() / "disk";
  fs::create_directory(disk);
  std::string command = "truncate -s 4M '" + image.string() + "' && mkfs.ext2 -q -F '" + image.string() +
                        "' >/dev/null 2>&1 && mount -o loop '" + image.string() + "' '" + disk.string() +
                        "' 2>/dev/null";
  if (runShell(command) != 0) GTEST_SKIP() << "cannot make and mount an ext2 image here";
  struct Unmount {
    fs::path at;
    ~Unmount() { runShell("umount '" + at.string() + "'"); }
  } unmount{disk};

  const std::string page = pageOfLines(100 * 1024);
  const std::string text(8000, 'T');
  writeFile(disk / "a.txt", page);
  VaskRun run = runVask(folder.path(), typeDirectory("disk/") + chooseMethod(1) + typeText(text) + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(disk / "a.txt"), text + "\n" + page + "\n" + kMarker);

  writeFile(disk / "a.txt", page);
  // Fill the disk; the write stops at the first block that does not fit.
  runShell("dd if=/dev/zero of='" + (disk / "filler.bin").string() + "' bs=4k >/dev/null 2>&1");
  run = runVask(folder.path(), typeDirectory("disk/") + chooseMethod(1) + typeText(text) + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.output.ends_with(kWriteError)) << run.output;
  EXPECT_EQ(readFile(disk / "a.txt"), page);
}

// A file-size limit (ulimit -f) below the new size is a failed write like a
// full disk, not a kill in mid-write: every file keeps its old content and no
// scratch file is left.
TEST(Failures, FileSizeLimitBelowTheNewSizeKeepsEveryFileWhole) {
  VASK_SKIP_UNDER_WINE("RLIMIT_FSIZE and SIGXFSZ");
  struct Case {
    const char* name;
    std::string setup;
    std::string page;
    long long limit;
  };
  const std::string small = pageOfLines(50 * 1024);
  const std::string large = pageOfLines((1 << 20) + 50 * 1024);  // streamed through the scratch file
  const std::string text(8000, 'T');
  const Case cases[] = {
      {"append", chooseMethod(2) + typeText(text), small, static_cast<long long>(small.size()) + 100},
      {"insert at the beginning, a file that fits", chooseMethod(1) + typeText(text), small,
       static_cast<long long>(small.size()) + 100},
      {"insert at the beginning, a file that does not fit", chooseMethod(1) + typeText(text), large,
       static_cast<long long>(large.size()) + 100},
      {"replace files with a longer text", chooseMethod(6) + typeText(text), "short\n", 4096},
      {"chain, a new file", chooseChain("n", "0") + typeText(text), "", 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    fs::create_directory(folder.path() / "tmp");
    if (!c.page.empty()) writeFile(folder.path() / "a.txt", c.page);
    VaskOptions options{{"TMPDIR=" + (folder.path() / "tmp").string()}};
    options.fileSizeLimit = c.limit;
    VaskRun run = runVask(folder.path(), c.setup + kRunAndQuit, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with(kWriteError)) << run.output.substr(run.output.size() - 300);
    if (!c.page.empty()) {
      EXPECT_TRUE(readFile(folder.path() / "a.txt") == c.page) << "a.txt lost its old content";
    }
    EXPECT_FALSE(fs::exists(folder.path() / "n0.txt"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// Every file is checked for writing before the first is edited: a read-only
// file stops the run with no file edited.
TEST(Failures, FileThatCannotBeOpenedStopsTheRunBeforeAnyEdit) {
  VASK_SKIP_UNDER_WINE("file modes and another user");
  for (int method : {1, 2, 6}) {
    SCOPED_TRACE(method);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "b.txt", "b\n");
    writeFile(folder.path() / "c.txt", "c\n");
    for (const char* name : {"a.txt", "c.txt"}) chmod((folder.path() / name).c_str(), 0666);
    chmod((folder.path() / "b.txt").c_str(), 0444);
    chmod(folder.path().c_str(), 0777);
    VaskOptions options;
    if (geteuid() == 0) options.userId = 65534;  // root could open it anyway
    VaskRun run = runVask(folder.path(), chooseMethod(method) + typeText("T") + kRunAndQuit, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("(y/n)? \nCannot open b.txt for writing: Permission denied\n" + kOpenError))
        << run.output;
    EXPECT_EQ(run.output.find("Working on"), std::string::npos);
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    EXPECT_EQ(readFile(folder.path() / "b.txt"), "b\n");
    EXPECT_EQ(readFile(folder.path() / "c.txt"), "c\n");
  }
}

// What permissions do not tell, only an open finds: the check opens every
// file, so these too stop the run before the first edit, not half-way.
TEST(Failures, FileThatOnlyAnOpenFindsUnwritableStopsTheRunBeforeAnyEdit) {
  VASK_SKIP_UNDER_WINE("append-only files, bind mounts and running programs");
  struct Case {
    const char* name;
    std::string reason;
    bool needsRoot;
  };
  const Case cases[] = {
      {"an append-only file", "Operation not permitted", true},
      {"a device mounted over the name", "it is not a regular file", true},
      {"a program that is running", "Text file busy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) {
      std::cout << "skipped, needs root: " << c.name << "\n";
      continue;
    }
    ScratchFolder folder;
    const fs::path b = folder.path() / "b.txt";
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "c.txt", "c\n");
    writeFile(b, "b\n");
    std::function<void()> undo = [] {};
    pid_t program = -1;
    bool ready = false;
    if (c.reason == "Operation not permitted") {
      ready = runShell("chattr +a '" + b.string() + "' 2>/dev/null") == 0;
      undo = [&] { runShell("chattr -a '" + b.string() + "'"); };
    } else if (c.reason == "it is not a regular file") {
      ready = mount("/dev/null", b.c_str(), nullptr, MS_BIND, nullptr) == 0;
      undo = [&] { umount2(b.c_str(), MNT_DETACH); };
    } else {
      fs::copy_file("/bin/sleep", b, fs::copy_options::overwrite_existing);
      chmod(b.c_str(), 0755);
      // The pipe's end closes on the exec: from then on the file is busy.
      int started[2];
      ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
      program = fork();
      if (program == 0) {
        execl(b.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(started[1]);
      char ignored;
      while (read(started[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      close(started[0]);
      int probe = open(b.c_str(), O_RDWR | O_CLOEXEC);
      ready = probe < 0 && errno == ETXTBSY;
      if (probe >= 0) close(probe);
      undo = [&] {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
      };
    }
    if (!ready) {
      undo();
      std::cout << "skipped, cannot be set up here: " << c.name << "\n";
      continue;
    }
    const std::string before = readFile(b);
    VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
    const std::string after = readFile(b);
    undo();
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("(y/n)? \nCannot open b.txt for writing: " + c.reason + "\n" + kOpenError))
        << run.output;
    EXPECT_EQ(run.output.find("Working on"), std::string::npos);
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    EXPECT_TRUE(after == before);
  }
}

TEST(Failures, FolderThatCannotBeReadEditsNothing) {
  VASK_SKIP_UNDER_WINE("file modes and another user");
  ScratchFolder folder;
  writeFile(folder.path() / "shut" / "a.txt", "a\n");
  chmod((folder.path() / "shut").c_str(), 0300);  // may be entered, not listed
  chmod(folder.path().c_str(), 0777);
  VaskOptions options;
  if (geteuid() == 0) options.userId = 65534;
  VaskRun run = runVask(folder.path(), typeDirectory("shut/") + chooseMethod(1) + typeText("T") + kRunAndQuit, options);
  chmod((folder.path() / "shut").c_str(), 0700);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(
      run.output.ends_with("\nCannot read folder shut/: Permission denied\nError read file. Program terminated"))
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "shut" / "a.txt"), "a\n");
}

TEST(Failures, TwoRunsAtOnceDoNotShareAScratchFile) {
  ScratchFolder folder;
  const std::string page = pageOfLines(4 << 20);
  for (const char* side : {"one", "two"})
    for (int n = 0; n < 4; ++n) writeFile(folder.path() / side / ("p" + std::to_string(n) + ".txt"), page);
  std::string marker = "\n" + kMarker;
  auto edit = [&](const char* side, const char* text) {
    runVask(folder.path(), typeDirectory(std::string(side) + "/") + chooseMethod(1) + typeText(text) + kRunAndQuit);
  };
  std::thread first(edit, "one", "first");
  std::thread second(edit, "two", "second");
  first.join();
  second.join();
  for (int n = 0; n < 4; ++n) {
    std::string name = "p" + std::to_string(n) + ".txt";
    EXPECT_EQ(readFile(folder.path() / "one" / name), "first\n" + page + marker);
    EXPECT_EQ(readFile(folder.path() / "two" / name), "second\n" + page + marker);
  }
}

// The second run waits for each file the first one holds: both edits land,
// in some order, and no line is torn.
TEST(Failures, TwoRunsAtOnceOnTheSameFilesBothLand) {
  struct Case {
    const char* typed;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"pages/", {"p0.txt", "p1.txt", "p2.txt", "p3.txt"}},
      {"pages/**/", {"p0.txt", "a/p1.txt", "a/b/p2.txt", "c/p3.txt"}},  // a tree
  };
  const std::string page = pageOfLines(8 << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchFolder folder;
    for (const std::string& file : c.files) writeFile(folder.path() / "pages" / file, page);
    VaskRun runs[2];
    auto edit = [&](int side, const char* text) {
      runs[side] = runVask(folder.path(), typeDirectory(c.typed) + chooseMethod(1) + typeText(text) + kRunAndQuit);
    };
    std::thread first(edit, 0, "first");
    std::thread second(edit, 1, "second");
    first.join();
    second.join();
    EXPECT_EQ(runs[0].status, 0);
    EXPECT_EQ(runs[1].status, 0);
    const std::string markers = "\n" + kMarker + "\n" + kMarker;
    for (const std::string& file : c.files) {
      std::string content = readFile(folder.path() / "pages" / file);
      EXPECT_TRUE(content == "first\nsecond\n" + page + markers || content == "second\nfirst\n" + page + markers)
          << file << " lost an edit or was torn: " << content.size() << " bytes, starting " << content.substr(0, 20);
    }
  }
}

// A signal that asks vask to stop, landing in mid-batch: the file being
// written is finished or put back, the later ones are untouched. One test a
// signal, so that they run side by side.
struct StopCase {
  const char* name;
  std::string setup;
  int signalNumber;
  std::string edited;
};

// Large enough that the files after p2 take well over a tenth of a second.
const std::string& stoppedPage() {
  static const std::string page = pageOfLines(12 << 20);
  return page;
}

std::vector<StopCase> stopCases() {
  const std::string& page = stoppedPage();
  auto replaced = [&](const std::string& lines) {
    std::string result = page;
    result.replace(result.find(lines), lines.size(), "T\n");
    return result + "\n" + kMarker;
  };
  return {
      {"insert_at_the_beginning_SIGTERM", chooseMethod(1), SIGTERM, "T\n" + page + "\n" + kMarker},
      {"replace_equal_lines_SIGINT", chooseReplace("line 7 of a page"), SIGINT, replaced("line 7 of a page\n")},
      {"insert_at_the_beginning_SIGQUIT", chooseMethod(1), SIGQUIT, "T\n" + page + "\n" + kMarker},
      {"replace_a_region_SIGHUP", chooseFromTo("line 7 of a page", "line 9 of a page"), SIGHUP,
       replaced("line 7 of a page\nline 8 of a page\n")},
      // A soft CPU-time limit running out (ulimit -t) asks the same as SIGTERM.
      {"insert_at_the_beginning_SIGXCPU", chooseMethod(1), SIGXCPU, "T\n" + page + "\n" + kMarker},
  };
}

class StopInMidBatch : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StopInMidBatch, LeavesEveryFileWhole) {
  VASK_SKIP_UNDER_WINE("signals");
  const StopCase c = stopCases().at(GetParam());
  const std::string& page = stoppedPage();
  ScratchFolder folder;
  writeStoppedBatch(folder.path(), page);
  RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
  writeInput(running, c.setup + typeText("T") + "5\ny\n");
  std::string seen = readUntil(running, "Working on p2.txt");
  kill(running.pid, c.signalNumber);
  VaskRun run = finishVask(running);
  run.output = seen + run.output;

  EXPECT_EQ(run.status, 128 + c.signalNumber);
  EXPECT_TRUE(run.output.ends_with("\nInterrupted. Program terminated.")) << run.output.substr(run.output.size() - 200);
  EXPECT_EQ(run.output.find("Now OK"), std::string::npos);
  expectEveryFileWhole(folder.path(), page, c.edited);
}

std::string stopCaseName(const ::testing::TestParamInfo<std::size_t>& info) { return stopCases().at(info.param).name; }

INSTANTIATE_TEST_SUITE_P(Signals, StopInMidBatch, ::testing::Range<std::size_t>(0, 5), stopCaseName);

// Another program holds the file: vask waits, says so after about a second,
// and edits the file once it is free; a stop signal ends the wait cleanly.
TEST(Locks, WaitsForAFileAnotherProgramHolds) {
  VASK_SKIP_UNDER_WINE("flock");
  for (bool stopWhileWaiting : {false, true}) {
    SCOPED_TRACE(stopWhileWaiting ? "stopped while waiting" : "waits, then edits");
    ScratchFolder folder;
    fs::create_directory(folder.path() / "tmp");
    writeFile(folder.path() / "a.txt", "a\n");
    int held = open((folder.path() / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
    writeInput(running, chooseMethod(1) + typeText("T") + "5\ny\n");
    std::string seen = readUntil(running, "\nwaiting for another program that holds a.txt");
    EXPECT_TRUE(seen.ends_with("Working on a.txt\nwaiting for another program that holds a.txt")) << seen;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    if (stopWhileWaiting) kill(running.pid, SIGTERM);
    close(held);
    if (!stopWhileWaiting) writeInput(running, "~");
    VaskRun run = finishVask(running);
    if (stopWhileWaiting) {
      EXPECT_EQ(run.status, 143);
      EXPECT_EQ(run.output, "\nInterrupted. Program terminated.");
      EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.output.starts_with("\nNow OK")) << run.output;
      EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\na\n\n" + kMarker);
    }
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
  }
}

// A folder of a tree replaced by a link to another folder while the run
// waits for a file before it: the folder is reached again from its parent,
// never through a link, so no edit lands outside the tree.
TEST(Locks, AFolderOfATreeReplacedByALinkMeanwhileSendsNoEditOutside) {
  VASK_SKIP_UNDER_WINE("flock");
  ScratchFolder folder;
  writeFile(folder.path() / "site" / "a" / "x.txt", "x\n");
  writeFile(folder.path() / "site" / "b" / "y.txt", "y\n");
  writeFile(folder.path() / "outside" / "y.txt", "outside\n");
  int held = open((folder.path() / "site" / "a" / "x.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunningVask running = startVask(folder.path());
  writeInput(running, typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + "5\ny\n");
  readUntil(running, "\nwaiting for another program that holds site/a/x.txt");
  fs::rename(folder.path() / "site" / "b", folder.path() / "b-moved");
  fs::create_directory_symlink("../outside", folder.path() / "site" / "b");
  close(held);
  VaskRun run = finishVask(running);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("\nWorking on site/b/y.txt"), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with(kOpenError)) << run.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "a" / "x.txt"), "T\nx\n\n" + kMarker);
  EXPECT_EQ(readFile(folder.path() / "outside" / "y.txt"), "outside\n");
  EXPECT_EQ(readFile(folder.path() / "b-moved" / "y.txt"), "y\n");
}

// The same wait, with a folder of the tree moved away and another real
// folder of the same name put in its place, holding a file of the same name:
// the folder reached again is not the one the search listed, so the run
// stops there as at a folder that cannot be opened, and neither file is
// touched.
TEST(Locks, AFolderOfATreeReplacedByAnotherFolderMeanwhileIsNotEntered) {
  VASK_SKIP_UNDER_WINE("flock");
  struct Case {
    const char* name;
    std::string replaced;  // below site/
    std::string file;      // below site/
    bool fromOutside;      // moved in from outside the tree, else made afresh
    std::string reason;
  };
  const Case cases[] = {
      {"the file's own folder, made afresh", "b", "b/y.txt", false, "it"},
      {"a folder above it, moved in from outside the tree", "b", "b/c/y.txt", true, "site/b/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const fs::path site = folder.path() / "site";
    writeFile(site / "a" / "x.txt", "x\n");
    writeFile(site / c.file, "y\n");
    int held = open((site / "a" / "x.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RunningVask running = startVask(folder.path());
    writeInput(running, typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + "5\ny\n");
    readUntil(running, "\nwaiting for another program that holds site/a/x.txt");
    fs::rename(site / c.replaced, folder.path() / "moved");
    if (c.fromOutside) {
      writeFile(folder.path() / "other" / c.file, "other\n");
      fs::rename(folder.path() / "other" / c.replaced, site / c.replaced);
    } else {
      writeFile(site / c.file, "other\n");
    }
    close(held);
    VaskRun run = finishVask(running);
    const std::string shownFolder = "site/" + c.file.substr(0, c.file.rfind('/') + 1);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("\nWorking on site/" + c.file + "\nCannot open site/" + c.file +
                                     " for writing: cannot open folder " + shownFolder + ": " + c.reason +
                                     " was replaced by another folder since the search\n" + kOpenError))
        << run.output;
    EXPECT_EQ(readFile(site / "a" / "x.txt"), "T\nx\n\n" + kMarker);
    EXPECT_EQ(readFile(site / c.file), "other\n");
    EXPECT_EQ(readFile(folder.path() / "moved" / c.file.substr(c.replaced.size() + 1)), "y\n");
  }
}

// A read lease (an NFS server's delegation, Samba's oplock) makes an open for
// writing fail at once until its holder lets go: vask waits for it as for the
// lock, instead of stopping with the files before it edited.
TEST(Locks, WaitsForAFileAnotherProgramHoldsALeaseOn) {
  VASK_SKIP_UNDER_WINE("file leases");
  // The lease holder is told by SIGIO, which would end the test.
  signal(SIGIO, SIG_IGN);
  for (bool stopWhileWaiting : {false, true}) {
    SCOPED_TRACE(stopWhileWaiting ? "stopped while waiting" : "waits, then edits");
    ScratchFolder folder;
    fs::create_directory(folder.path() / "tmp");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) writeFile(folder.path() / name, "x\n");
    int held = open((folder.path() / "b.txt").c_str(), O_RDONLY | O_CLOEXEC);
    if (fcntl(held, F_SETLEASE, F_RDLCK) != 0) {
      close(held);
      GTEST_SKIP() << "this file system or kernel grants no lease";
    }
    RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
    writeInput(running, chooseMethod(1) + typeText("T") + "5\ny\n");
    std::string seen = readUntil(running, "\nwaiting for another program that holds b.txt");
    EXPECT_NE(seen.find("\nwaiting for another program that holds b.txt"), std::string::npos) << seen;
    if (stopWhileWaiting) kill(running.pid, SIGTERM);
    fcntl(held, F_SETLEASE, F_UNLCK);
    close(held);
    if (!stopWhileWaiting) writeInput(running, "~");
    VaskRun run = finishVask(running);
    run.output = seen + run.output;
    // The check before the first edit opens each file, so it is there that
    // vask waits, with no file edited yet.
    EXPECT_EQ(seen.find("Working on"), std::string::npos) << seen;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      EXPECT_EQ(readFile(folder.path() / name), stopWhileWaiting ? "x\n" : "T\nx\n\n" + kMarker) << name;
    }
    EXPECT_EQ(run.status, stopWhileWaiting ? 143 : 0) << run.output;
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
  }
}

// While the menu waits after a run, the scratch file keeps no copy of a file.
TEST(Failures, ScratchFileIsEmptyOnceARunEnds) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "tmp");
  writeFile(folder.path() / "a.txt", pageOfLines(100 * 1024));
  RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
  writeInput(running, chooseMethod(6) + typeText("T") + "5\ny\n");
  readUntil(running, "Press enter to exit");
  std::size_t scratchFiles = 0;
  for (const auto& entry : fs::directory_iterator(folder.path() / "tmp")) {
    ++scratchFiles;
    EXPECT_EQ(fs::file_size(entry.path()), 0u);
  }
  EXPECT_EQ(scratchFiles, 1u);
  writeInput(running, "~");
  EXPECT_EQ(finishVask(running).status, 0);
  EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
}

TEST(Signals, StopAtTheMenuEndsAtOnce) {
  VASK_SKIP_UNDER_WINE("signals");
  ScratchFolder folder;
  RunningVask running = startVask(folder.path());
  std::string seen = readUntil(running, "5. Add/Change files\n");
  kill(running.pid, SIGINT);
  VaskRun run = finishVask(running);
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.output, "\nInterrupted. Program terminated.");
}

}  // namespace
}  // namespace vask::testing
