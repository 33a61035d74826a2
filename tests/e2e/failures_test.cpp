// Failures that really happen: a full disk, a missing scratch folder, a file
// that cannot be opened. In each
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
}  // namespace
}  // namespace vask::testing
