// Other programs at work on the same files while vask edits them, taking no
// lock: a logger or a shell's >> appending, a program writing to a chain file
// vask has just created. What they wrote is never lost or torn: an append
// lands after it, and a file that changed under a rewrite is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kOtherLine = "written by another program, which takes no lock and knows nothing of vask\n";
const std::string kWriteError = "Error write file. Program terminated.";

// The fault-injecting build plays the other program (VASK_OTHER_WRITER).
VaskRun runWithOtherWriter(const fs::path& folder, const std::string& input, const std::string& when) {
  fs::create_directories(folder / "tmp");
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"TMPDIR=" + (folder / "tmp").string(), "VASK_OTHER_WRITER=" + when};
  return runVask(folder, input, options);
}

// The other program appends to b.txt just after vask has read it.
TEST(OtherPrograms, AppendingWhileAFileIsEditedLosesNothing) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build plays the other program");
  struct Case {
    const char* name;
    std::string setup;
    std::string before;
    std::string after;  // empty: the run stops at b.txt, which keeps the appended line
  };
  const std::string m = kMarker;
  const std::string large = pageOfLines((1 << 20) + 4000);  // streamed: read on to the new end
  const Case cases[] = {
      {"insert at the end: after the appended line", chooseMethod(2) + typeText("T"), "b\n",
       "b\n" + kOtherLine + "\nT\n" + kAppendMarker},
      {"insert at the beginning", chooseMethod(1) + typeText("T"), "b\n", ""},
      {"insert at the beginning, a file read to its new end", chooseMethod(1) + typeText("T"), large,
       "T\n" + large + kOtherLine + "\n" + m},
      {"replace equal lines", chooseReplace("b") + typeText("T"), "b\n", ""},
      {"replace a region", chooseFromTo("b", "c") + typeText("T"), "b\nc\n", ""},
      {"replace files", chooseMethod(6) + typeText("T"), "b\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "b.txt", c.before);
    writeFile(folder.path() / "c.txt", "c\n");
    VaskRun run = runWithOtherWriter(folder.path(), c.setup + kRunAndQuit, "after-read:b.txt");
    const std::string b = readFile(folder.path() / "b.txt");
    if (c.after.empty()) {
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.output.ends_with(
          "\nWorking on b.txt\nCannot write b.txt: it changed while it was being edited\n" + kWriteError))
          << run.output;
      EXPECT_TRUE(b == c.before + kOtherLine) << "b.txt lost a byte: " << b.substr(0, 200);
      EXPECT_EQ(readFile(folder.path() / "c.txt"), "c\n");
      EXPECT_NE(readFile(folder.path() / "a.txt"), "a\n") << "a.txt, before the stop, was edited";
      // The next start finds b.txt untouched by that run: no repair writes its
      // old content over what the other program wrote.
      VaskRun start = runVask(folder.path(), "~", {{"TMPDIR=" + (folder.path() / "tmp").string()}});
      EXPECT_EQ(start.status, 0) << start.output;
      EXPECT_EQ(start.output.find("was cut off"), std::string::npos) << start.output;
      EXPECT_TRUE(readFile(folder.path() / "b.txt") == c.before + kOtherLine) << "b.txt after a start";
    } else {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(b == c.after) << "b.txt: " << b.substr(b.size() > 200 ? b.size() - 200 : 0);
    }
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// The other program appends to b.txt while vask writes its new content over
// it. Where the file shrinks, the line lands after the old end, and the cut
// to the new length must not take it; where a large file grows within the
// room it has, the rest of the new content must not be written over it. It
// is kept after the new content, and the run goes on as usual.
TEST(OtherPrograms, AppendingWhileAFileIsWrittenBackIsKept) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build plays the other program");
  // The region from line 7 to line 900 becomes T: the file shrinks.
  const std::string shrink = chooseFromTo("line 7 of a page", "line 900 of a page") + typeText("T");
  // Copied back in more than one step (16 MiB each), growing by less than the
  // rest of its last block.
  std::string large = pageOfLines(17 << 20);
  large += std::string(4096 - 200 - large.size() % 4096, 'x') + "\n";
  struct Case {
    const char* name;
    std::string setup;
    std::string before;
  };
  const Case cases[] = {
      {"shrinking, a file that fits in the buffer", shrink, pageOfLines(40000)},
      {"shrinking, a streamed file, larger than the buffer", shrink, pageOfLines((1 << 20) + 40000)},
      {"growing within its room, a large streamed file", chooseMethod(1) + typeText("T"), large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder alone, folder;
    writeFile(alone.path() / "b.txt", c.before);
    VaskRun quiet = runVask(alone.path(), c.setup + kRunAndQuit);
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    const std::string edited = readFile(alone.path() / "b.txt");

    writeFile(folder.path() / "b.txt", c.before);
    VaskRun run = runWithOtherWriter(folder.path(), c.setup + kRunAndQuit, "after-write:b.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, quiet.output);
    const std::string b = readFile(folder.path() / "b.txt");
    EXPECT_TRUE(b == edited + kOtherLine) << "b.txt ends: " << b.substr(b.size() > 200 ? b.size() - 200 : 0);
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// The other program appends to b.txt between vask's look at its length and
// vask's own append. Neither a start after a kill just after that append nor
// an undo of the run takes the other program's line: the undo cuts off only
// what vask appended.
TEST(OtherPrograms, AnAppendTakenBackKeepsWhatAnotherProgramAppendedBeforeIt) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build plays the other program");
  const std::string edited = "b\n" + kOtherLine + "\nT\n" + kAppendMarker;
  ScratchFolder folder;
  writeFile(folder.path() / "b.txt", "b\n");
  fs::create_directories(folder.path() / "tmp");
  VaskOptions killed;
  killed.binary = VASK_FAULTY_BINARY;
  // The first close of the run is that of b.txt, once appended to.
  killed.environment = {"TMPDIR=" + (folder.path() / "tmp").string(), "VASK_OTHER_WRITER=after-read:b.txt",
                        "VASK_FAULT=0:kill:close"};
  VaskRun run = runVask(folder.path(), chooseMethod(2) + typeText("T") + kRunAndQuit, killed);
  EXPECT_EQ(run.status, 128 + 9) << run.output;
  EXPECT_EQ(readFile(folder.path() / "b.txt"), edited);

  VaskOptions undo;
  undo.arguments = {"--undo"};
  VaskRun taken = runVask(folder.path(), "y\n", undo);
  EXPECT_EQ(taken.status, 0) << taken.output;
  EXPECT_EQ(taken.output.find("was cut off"), std::string::npos) << taken.output;
  EXPECT_EQ(readFile(folder.path() / "b.txt"), "b\n" + kOtherLine);
}

// The other program writes to n1.txt between its creation by the chain and
// the lock: the file is then written over like any file that was there.
TEST(OtherPrograms, WritingToAChainFileJustCreatedLeavesItWhole) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build plays the other program");
  ScratchFolder folder;
  VaskRun run =
      runWithOtherWriter(folder.path(), chooseChain("n", "2") + typeText("T") + kRunAndQuit, "after-create:n1.txt");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"n0.txt", "n1.txt", "n2.txt"})
    EXPECT_EQ(readFile(folder.path() / name), "T\r\n" + kMarker) << name;
  EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
}

}  // namespace
}  // namespace vask::testing
