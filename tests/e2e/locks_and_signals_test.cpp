// Two runs at once, another program holding a file or a folder swapped while
// a run waits for it, and a stop signal in mid-batch or at the menu. In each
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

// With a state folder made by an earlier run (see the next test).
TEST(Failures, TwoRunsAtOnceDoNotShareAScratchFile) {
  ScratchFolder folder;
  const std::string page = pageOfLines(4 << 20);
  for (const char* side : {"one", "two"})
    for (int n = 0; n < 4; ++n) writeFile(folder.path() / side / ("p" + std::to_string(n) + ".txt"), page);
  writeFile(folder.path() / "made.txt", "x\n");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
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

// The second run waits for the first, and for each file the first one
// holds: both edits land, in some order, and no line is torn. (Two runs
// that both begin before any run has made the state folder are the manual's
// exception: the second may stop at its first file, touching nothing.)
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
    writeFile(folder.path() / "made.txt", "x\n");
    ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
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
  // Each write made slower by the fault shim, so that the files after p2 take
  // well over a second however busy the machine, and the signal lands among them.
  VaskOptions slowed;
  slowed.environment = {"TMPDIR=" + (folder.path() / "tmp").string(), "VASK_SLOW=pwritev:100"};
  slowed.binary = VASK_FAULTY_BINARY;
  RunningVask running = startVask(folder.path(), slowed);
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
