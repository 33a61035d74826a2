// A failure at one call of a run, said as it is: a failed close, a stop at a
// file's turn, memory running out, Ctrl-C during the check; and how often
// a file that fits is read and written (tests/support/fault_shim.cpp).
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/fault_sweep.h"
#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// On a network file system a write error can show only when the file is
// closed: that is a failed write like any other.
TEST(FaultInjection, FailedCloseOfAWrittenFileIsAFailedWrite) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  // How the output ends after the write-error message: SCRATCH stands for
  // the path of the scratch file, which then holds the new content.
  const std::string kScratchNamed = kKeptIn + "SCRATCH\n";
  const std::string kLeftToTheRecord =
      " may be partly written: its old content is kept in the record of this run, and "
      "the next start of vask puts it back unless it holds its whole new content.\n";
  struct Case {
    const char* name;
    std::string setup;
    Files before;
    std::string file;
    std::optional<std::string> left;  // what the file holds afterwards
    std::string ending;
  };
  const std::string m = kMarker;
  const Case cases[] = {
      {"insert at the beginning: left to the record",
       chooseMethod(1) + typeText("T"),
       {{"a.txt", "a\n"}},
       "a.txt",
       "T\na\n\n" + m,
       "\na.txt" + kLeftToTheRecord},
      {"insert at the end: cut back", chooseMethod(2) + typeText("T"), {{"a.txt", "a\n"}}, "a.txt", "a\n", ""},
      {"replace files",
       chooseMethod(6) + typeText("T"),
       {{"a.txt", "a\n"}},
       "a.txt",
       "T\n" + m,
       "\nThe complete new content of a.txt" + kScratchNamed},
      {"chain, a new file: removed", chooseChain("n", "0") + typeText("T"), {}, "n0.txt", std::nullopt, ""},
      {"chain, a file already there",
       chooseChain("n", "0") + typeText("T"),
       {{"n0.txt", "old\n"}},
       "n0.txt",
       "T\r\n" + m,
       "\nThe complete new content of n0.txt" + kScratchNamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), c.before, c.setup + kRunAndQuit, "0:" + std::to_string(EIO) + ":close");
    ASSERT_EQ(faulty.failedCall, "close");
    EXPECT_EQ(faulty.run.status, 2);
    EXPECT_EQ(contentOf(folder.path() / "work" / c.file), c.left);
    std::optional<fs::path> scratch = scratchIn(folder.path() / "tmp");
    std::string ending = c.ending;
    if (std::size_t at = ending.find("SCRATCH"); at != std::string::npos) {
      ASSERT_TRUE(scratch);
      ending.replace(at, 7, scratch->string());
      EXPECT_EQ(readFile(*scratch), *c.left);
    } else {
      EXPECT_FALSE(scratch);
    }
    EXPECT_TRUE(faulty.run.output.ends_with(kWriteError + ending)) << faulty.run.output;
  }
}

// A stop at a file's turn says, on a line of its own before the message, what
// failed on which file and why: "Error write file." alone does not tell a
// full disk from a full scratch folder, nor "Error open file." a refused lock.
TEST(FaultInjection, StopAtAFilesTurnSaysWhatFailedAndWhy) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  struct Case {
    const char* name;
    std::string setup;
    std::string fault;
    std::string line;  // TMP: the scratch folder
    std::string message;
  };
  const std::string kOpenError = "Error open file. Program terminated.";
  const std::string kReadError = "Error read file. Program terminated";
  const Case cases[] = {
      {"the lock refused", chooseMethod(1), "0:37:flock", "Cannot open a.txt for writing: No locks available",
       kOpenError},
      {"the append", chooseMethod(2), "1:28:pwritev", "Cannot write a.txt: No space left on device", kWriteError},
      {"the record full", chooseMethod(1), "0:28:pwritev",
       "Cannot write the record of this run in STATE: No space left on device", kWriteError},
      // "Replace files" puts its text in the scratch file after the record.
      {"the scratch folder full", chooseMethod(6), "1:28:pwritev",
       "The scratch file in TMP is full: No space left on device", kWriteError},
      {"the scratch file not written", chooseMethod(6), "1:5:pwritev",
       "Cannot write the scratch file in TMP: Input/output error", kWriteError},
      // A file that fits the room it has is written over in one go, straight
      // from memory: after a failure there its old content is written back.
      {"the write-over", chooseMethod(1), "1:28:pwritev", "Cannot write a.txt: No space left on device",
       kWriteError + "\na.txt is back as it was before this run.\n"},
      {"the read", chooseMethod(1), "0:5:pread", "Cannot read a.txt: Input/output error", kReadError},
      {"a chain file not made", chooseChain("n", "0"), "7:24:openat",
       "Cannot create the chain file n0.txt: Too many open files", "Error open file. Program terminated"},
      {"a chain file not written", chooseChain("n", "0"), "3:28:pwritev",
       "Cannot write n0.txt: No space left on device", kWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), {{"a.txt", "a\n"}}, c.setup + typeText("T") + kRunAndQuit, c.fault);
    std::string line = c.line;
    if (std::size_t at = line.find("TMP"); at != std::string::npos)
      line.replace(at, 3, (folder.path() / "tmp").string());
    if (std::size_t at = line.find("STATE"); at != std::string::npos)
      line.replace(at, 5, (currentStateHome() / "vask").string());
    EXPECT_EQ(faulty.run.status, 2);
    // On a line of its own: after a line end, or for a chain file on the line
    // the chain began for it (after a carriage return).
    const std::size_t at = faulty.run.output.find(line + "\n" + c.message);
    ASSERT_NE(at, std::string::npos) << faulty.run.output;
    EXPECT_TRUE(at > 0 && (faulty.run.output[at - 1] == '\n' || faulty.run.output[at - 1] == '\r'))
        << faulty.run.output;
    EXPECT_TRUE(faulty.run.output.ends_with(c.message)) << faulty.run.output;
    EXPECT_EQ(contentOf(folder.path() / "work" / "a.txt"), "a\n");
    EXPECT_FALSE(fs::exists(folder.path() / "work" / "n0.txt"));
  }
  // A file partly written: the line, then the message naming the scratch file.
  ScratchFolder folder;
  FaultyRun faulty =
      runFaulty(folder.path(), {{"a.txt", "a\n"}}, chooseMethod(6) + typeText("T") + kRunAndQuit, "0:5:close");
  EXPECT_NE(faulty.run.output.find("\nWorking on a.txt\nCannot write a.txt: Input/output error\n" + kWriteError +
                                   "\nThe complete new content of a.txt" + kKeptIn),
            std::string::npos)
      << faulty.run.output;
}

// A file that fits in the rewrite buffer costs one read and two writes: its
// old content to the record, its new content over the file from memory; the
// scratch file is not written.
TEST(FaultInjection, FileThatFitsIsReadOnceAndWrittenFromMemory) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const std::string page = pageOfLines(200 * 1024);
  for (const std::string& setup :
       {chooseMethod(1), chooseReplace("line 7 of a page"), chooseFromTo("line 7 of a page", "line 9 of a page")}) {
    SCOPED_TRACE(setup);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), {{"a.txt", page}}, setup + typeText("T") + kRunAndQuit, "");
    EXPECT_EQ(faulty.run.status, 0);
    auto count = [&](const std::string& call) {
      std::size_t n = 0;
      for (std::size_t at = faulty.log.find(" " + call + "\n"); at != std::string::npos;
           at = faulty.log.find(" " + call + "\n", at + 1))
        ++n;
      return n;
    };
    // The check's look at its first four bytes, then the whole file once.
    EXPECT_EQ(count("pread"), 2u) << faulty.log;
    EXPECT_EQ(count("copy_file_range"), 0u) << faulty.log;
    // The old content to the record, the new one over the file, and the
    // record's end once the run is over.
    EXPECT_EQ(count("pwritev"), 3u) << faulty.log;
  }
}

// Memory running out at any allocation of a run (and staying out, as under a
// tight ulimit -v) is a stop like any failure: the output so far is shown,
// every file is whole and the scratch file is removed.
TEST(FaultInjection, RunningOutOfMemoryStopsWithAWord) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build's operator new");
  const std::string kOutOfMemory = "\nOut of memory. Program terminated.";
  const int kFiles = 12;
  const std::string page = pageOfLines(3000);
  const std::string edited = "T\n" + page + "\n" + kMarker;
  bool completed = false;
  for (int first = 0; !completed; ++first) {
    ASSERT_LT(first, 5000) << "the sweep does not end";
    SCOPED_TRACE("allocation " + std::to_string(first));
    ScratchFolder folder;
    fs::create_directories(folder.path() / "tmp");
    for (int n = 0; n < kFiles; ++n) writeFile(folder.path() / ("p" + std::to_string(n) + ".txt"), page);
    VaskOptions options;
    options.binary = VASK_FAULTY_BINARY;
    options.environment = {"TMPDIR=" + (folder.path() / "tmp").string(), "VASK_FAULT_MEMORY=" + std::to_string(first)};
    VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, options);
    completed = run.output.find("Now OK") != std::string::npos;
    if (!completed) {
      ASSERT_EQ(run.status, 2) << run.output;
      ASSERT_TRUE(run.output.ends_with(kOutOfMemory)) << run.output;
    }
    for (int n = 0; n < kFiles; ++n) {
      const std::string name = "p" + std::to_string(n) + ".txt";
      const std::string content = readFile(folder.path() / name);
      ASSERT_TRUE(content == page || content == edited) << name << " is half written";
      // Its progress line was not lost in the output buffer.
      if (content == edited) {
        ASSERT_NE(run.output.find("Working on " + name), std::string::npos) << run.output;
      }
    }
    ASSERT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// Ctrl-C while every file is checked, before the first edit: the run ends
// there, every file untouched, none announced.
TEST(FaultInjection, CtrlCDuringTheCheckEditsNothing) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  struct Case {
    const char* name;
    int checkedFile;  // the check of this file (of ten) is when Ctrl-C comes
  };
  const Case cases[] = {
      {"in the middle of the check", 3},
      {"at the last file's check, just before the first edit", 9},
  };
  Files before;
  for (int n = 0; n < 10; ++n) before["f" + std::to_string(n) + ".txt"] = "x\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), before, chooseMethod(2) + typeText("T") + kRunAndQuit,
                                 std::to_string(c.checkedFile) + ":sigint:fstat");
    EXPECT_EQ(faulty.failedCall, "fstat") << faulty.log;
    EXPECT_EQ(faulty.run.status, 130);
    EXPECT_TRUE(faulty.run.output.ends_with("(y/n)? \nInterrupted. Program terminated.")) << faulty.run.output;
    for (const auto& [name, content] : before) EXPECT_EQ(contentOf(folder.path() / "work" / name), content) << name;
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// The shipped vask is linked without the shim: the variable means nothing to it.
TEST(FaultInjection, ShippedVaskHasNoHook) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, {{"VASK_FAULT=0:kill"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\na\n\n" + kMarker);
}

}  // namespace
}  // namespace vask::testing
