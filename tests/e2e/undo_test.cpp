// vask --undo: the question, every byte put back for each method, files
// changed since left and named, created chain files removed, the statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// Prefixed to bom.txt in oddFiles, so those leading bytes must come back unchanged too.
const std::string kBom = "\xEF\xBB\xBF";

// Runs vask with only --undo and feeds answer as its input, so answer is the reply to the
// question; the tests check the run's status and output.
VaskRun undo(const fs::path& folder, const std::string& answer) {
  VaskOptions options;
  options.arguments = {"--undo"};
  return runVask(folder, answer, options);
}

// Files of every kind the undo must restore byte for byte.
std::map<std::string, std::string> oddFiles() {
  // The length 6 is given because the literal holds a zero byte; built from the literal alone, the
  // string would end after "x". big.txt is 1536 * 1024 = 1572864 'q' bytes plus "\nq\n", and
  // empty.txt checks that a file of no bytes is restored too.
  return {{"bom.txt", kBom + "a\nb\n"},
          {"crlf.txt", "a\r\nb\r\n"},
          {"no-end.txt", "a\nlast"},
          {"empty.txt", ""},
          {"nul.txt", std::string("x\0y\x1a\xff\n", 6)},
          {"big.txt", std::string(1536 * 1024, 'q') + "\nq\n"}};
}

// For each of five methods, one run edits the six files of oddFiles in work/. One undo must then
// give back the snapshot taken before that run, and a second undo finds no record.
TEST(Undo, PutsBackEveryByteForEachMethod) {
  // setup is the keys typed after the folder to pick the method and its text; named is matched
  // inside the question.
  const struct {
    const char* name;
    std::string setup;
    std::string named;  // as the record names it
  } methods[] = {
      {"insert at the beginning", chooseMethod(1) + typeText("T"), "Insert in the beginning"},
      {"insert at the end", chooseMethod(2) + typeText("T"), "Insert in the end"},
      {"insert into place", chooseReplace("q") + typeText("T"), "Insert into place"},
      {"from/to", chooseFromTo("a", "b") + typeText("T"), "Insert into place from/to"},
      {"replace files", chooseMethod(6) + typeText("T"), "Replace files"},
  };
  // Each method gets its own ScratchFolder, so its history holds only its own run and the closing
  // "Nothing to undo." check sees nothing from another method.
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    ScratchFolder folder;
    const fs::path work = folder.path() / "work";
    fs::create_directory(work);
    for (const auto& [name, content] : oddFiles()) writeFile(work / name, content);
    // Snapshot of every file's bytes, compared after the undo.
    std::map<std::string, std::string> before = readTree(work);
    // nul.txt looks binary: edited all the same, to be put back byte for byte.
    ASSERT_EQ(runVask(folder.path(), typeDirectory("work/") + method.setup + kRunAndQuit,
                      {.environment = {}, .arguments = {"--binary"}})
                  .status,
              0);
    // Without a change here, the equality after the undo would pass with nothing put back.
    ASSERT_NE(readTree(work), before);
    // "y\n" answers the question yes at once.
    VaskRun run = undo(folder.path(), "y\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // The files in the run's order, which is the byte order of their names.
    EXPECT_NE(run.output.find("in the folder \"work/\", file type \"txt\", changed 6 files and created 0 files.\n"
                              "Its method \"" +
                              method.named +
                              "\".\nIts 6 files:\n  work/big.txt\n  work/bom.txt\n  work/crlf.txt\n  work/empty.txt\n"
                              "  work/no-end.txt\n  work/nul.txt\n"
                              "No earlier run can be taken back after it.\nTake it back (y/n)? "),
              std::string::npos)
        << run.output;
    // Map equality: every name and every byte as in the snapshot.
    EXPECT_EQ(readTree(work), before);
    // The record of the undone run is gone, so a second undo has nothing left.
    EXPECT_EQ(undo(folder.path(), "y\n").output, "Nothing to undo.\n");
  }
}

// link.txt is a symbolic link to real.dat, and b.txt is a second name of a.txt; the undo must
// restore the bytes behind them while the links stay links.
TEST(Undo, ThroughALinkAndHardLinksTheFileItselfIsPutBack) {
  VASK_SKIP_UNDER_WINE("symbolic and hard links");
  ScratchFolder folder;
  writeFile(folder.path() / "real.dat", "real\n");
  fs::create_symlink("real.dat", folder.path() / "link.txt");
  writeFile(folder.path() / "a.txt", "a\n");
  fs::create_hard_link(folder.path() / "a.txt", folder.path() / "b.txt");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  VaskRun run = undo(folder.path(), "y\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // The bytes behind the symbolic link are the ones put back.
  EXPECT_EQ(readFile(folder.path() / "real.dat"), "real\n");
  // The link itself is not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.txt"));
  EXPECT_EQ(readFile(folder.path() / "b.txt"), "a\n");
  // Both names still point to one file, so the bytes were put back into it rather than into a new
  // file under a.txt.
  EXPECT_TRUE(fs::equivalent(folder.path() / "a.txt", folder.path() / "b.txt"));
}

// After the run, b.txt gets one more line; the undo restores a.txt but leaves b.txt, names it, and
// ends with status 1.
TEST(Undo, AFileChangedSinceIsLeftAndNamed) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  writeFile(folder.path() / "b.txt", "b\n");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(2) + typeText("T") + kRunAndQuit).status, 0);
  // The run's own output plus "more\n", so b.txt no longer holds what the run wrote.
  const std::string changed = readFile(folder.path() / "b.txt") + "more\n";
  writeFile(folder.path() / "b.txt", changed);
  VaskRun run = undo(folder.path(), "y\n");
  // 1, not 0, because one file could not be put back, though a.txt was.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
  EXPECT_EQ(readFile(folder.path() / "b.txt"), changed);
  EXPECT_NE(run.output.find("Left as it is: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("b.txt has changed since that run"), std::string::npos) << run.output;
}

// A file put in the place of the run's, as a copy or an editor's save through
// a new file does, is the run's when it holds the same bytes; with other
// bytes it is left. Of an append, only the file appended to is the run's.
TEST(Undo, AFileReplacedByACopyOfTheSameBytesIsPutBack) {
  // sameBytes says whether the copy holds exactly what the run wrote. putBack is the expected
  // outcome: status 0 and "Put back" when true, status 1 and "Left as it is" when false.
  const struct {
    const char* name;
    std::string setup;
    bool sameBytes;
    bool putBack;
  } cases[] = {
      {"written over, the same bytes", chooseMethod(1), true, true},
      {"written over, other bytes", chooseMethod(1), false, false},
      {"replaced, the same bytes", chooseMethod(6), true, true},
      {"appended to, the same bytes", chooseMethod(2), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    ASSERT_EQ(runVask(folder.path(), c.setup + typeText("T") + kRunAndQuit).status, 0);
    // Other bytes are made by adding "more\n" to what the run wrote.
    const std::string copied = readFile(folder.path() / "a.txt") + (c.sameBytes ? "" : "more\n");
    // Written under another name and renamed over a.txt, so a.txt becomes a new file and not the
    // one the run wrote.
    writeFile(folder.path() / "copy", copied);
    fs::rename(folder.path() / "copy", folder.path() / "a.txt");
    VaskRun run = undo(folder.path(), "y\n");
    EXPECT_EQ(run.status, c.putBack ? 0 : 1) << run.output;
    // ends_with: the line for a.txt is the last thing printed.
    EXPECT_TRUE(
        run.output.ends_with(c.putBack ? "\nPut back a.txt\n" : "\nLeft as it is: a.txt has changed since that run\n"))
        << run.output;
    // A file that is left keeps the copy's bytes.
    EXPECT_EQ(readFile(folder.path() / "a.txt"), c.putBack ? "a\n" : copied);
  }
}

// n1.txt exists before a chain run of two that writes over it and creates two more files; the undo
// removes both created files and gives n1.txt its old bytes.
TEST(Undo, CreatedChainFilesGoAndAChainFileWrittenOverComesBack) {
  ScratchFolder folder;
  writeFile(folder.path() / "n1.txt", "was here\n");
  ASSERT_EQ(runVask(folder.path(), chooseChain("n", "2") + typeText("T") + kRunAndQuit).status, 0);
  VaskRun run = undo(folder.path(), "y\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("changed 1 file and created 2 files."), std::string::npos) << run.output;
  // Only n1.txt with its old bytes remains, so the created files are gone.
  EXPECT_EQ(readTree(folder.path()), (std::map<std::string, std::string>{{"n1.txt", "was here\n"}}));
}

// A chain over two names of one file writes it once, under the first: the
// undo puts it back under that name and says nothing is left.
TEST(Undo, AChainOverTwoHardLinksOfOneFileIsPutBackWhole) {
  VASK_SKIP_UNDER_WINE("hard links");
  ScratchFolder folder;
  writeFile(folder.path() / "n0.txt", "was here\n");
  fs::create_hard_link(folder.path() / "n0.txt", folder.path() / "n1.txt");
  // n0.txt and n1.txt are one file, so the chain writes it once and creates only n2.txt.
  VaskRun run = runVask(folder.path(), chooseChain("n", "2") + typeText("T") + kRunAndQuit);
  ASSERT_EQ(run.status, 0) << run.output;
  // Matched exactly as the program prints it, carriage return included.
  EXPECT_NE(run.output.find("\rFile n1.txt has been writed succesfully (the same file as n0.txt)"), std::string::npos)
      << run.output;
  VaskRun back = undo(folder.path(), "y\n");
  EXPECT_EQ(back.status, 0) << back.output;
  // One line for the shared file, under n0.txt, then one for the created n2.txt; no "Left as it
  // is" line.
  EXPECT_TRUE(back.output.ends_with("\nPut back n0.txt\nRemoved n2.txt\n")) << back.output;
  // Both names hold the old bytes again.
  EXPECT_EQ(readTree(folder.path()),
            (std::map<std::string, std::string>{{"n0.txt", "was here\n"}, {"n1.txt", "was here\n"}}));
}

TEST(Undo, TheQuestionNamesTheFirstTenFilesAndCountsTheRest) {
  ScratchFolder folder;
  std::string named;
  for (int n = 0; n < 12; ++n) {
    // Zero padding below 10 (n = 3 gives "f03.txt", n = 11 gives "f11.txt") makes the byte order
    // of the names the numeric order, so the ten listed are f00 to f09.
    const std::string name = "f" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".txt";
    writeFile(folder.path() / name, "a\n");
    if (n < 10) named += "  " + name + "\n";
  }
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  // "n" declines, so only the question's text is checked here.
  VaskRun run = undo(folder.path(), "n\n");
  EXPECT_NE(run.output.find("changed 12 files and created 0 files.\nIts method \"Insert in the beginning\".\nIts 12 "
                            "files:\n" +
                            named + "  and 2 more\nNo earlier run can be taken back after it.\n"),
            std::string::npos)
      << run.output;
}

// A word holding a y before an n is no yes: "maybe" and "sorry" ask again.
TEST(Undo, TheQuestionTakesYesOrNoAsWholeWords) {
  // typed is the whole input; putBack says whether a.txt comes back to "a\n"; questions is how
  // many times the prompt is printed.
  struct Answer {
    std::string typed;
    bool putBack;
    int questions;
  };
  // "maybe" and "sorry" are asked again and the third answer "n" declines. " YES " passes despite
  // its spaces and capitals. "yesss" is asked again and "No" with no newline declines. "y" with no
  // newline accepts.
  for (const Answer& a : {Answer{"maybe\nsorry\nn\n", false, 3}, Answer{" YES \n", true, 1},
                          Answer{"yesss\nNo", false, 2}, Answer{"y", true, 1}}) {
    SCOPED_TRACE(a.typed);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
    VaskRun run = undo(folder.path(), a.typed);
    // Status is 0 whether the answer was yes or no.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt") == "a\n", a.putBack) << run.output;
    std::size_t asked = 0;
    // Each find starts one byte past the last hit, so every printed prompt is counted once.
    for (std::size_t at = 0; (at = run.output.find("Take it back (y/n)? ", at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, std::size_t(a.questions)) << run.output;
  }
}

// An empty history gives "Nothing to undo.". After one run, a "no" leaves the file as the run made
// it and keeps the record.
TEST(Undo, NoChangesNothingAndNoRecordIsNothingToUndo) {
  ScratchFolder folder;
  EXPECT_EQ(undo(folder.path(), "y\n").output, "Nothing to undo.\n");
  writeFile(folder.path() / "a.txt", "a\n");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  const std::string edited = readFile(folder.path() / "a.txt");
  // "x" is no answer and asks again; "n" declines.
  VaskRun no = undo(folder.path(), "x\nn\n");
  EXPECT_EQ(no.status, 0);
  // The second prompt, the newline after the reply, then the declining line.
  EXPECT_TRUE(no.output.ends_with("Take it back (y/n)? \nNothing was changed.\n")) << no.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), edited);
  // The record is still there for a later yes.
  EXPECT_EQ(undo(folder.path(), "y\n").status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
}

}  // namespace
}  // namespace vask::testing

namespace vask::testing {
namespace {

TEST(Undo, ASubfolderTreeIsPutBack) {
  ScratchFolder folder;
  const fs::path pages = folder.path() / "pages";
  fs::create_directories(pages / "a" / "b");
  writeFile(pages / "top.txt", "top\n");
  writeFile(pages / "a" / "mid.txt", "mid\r\n");
  writeFile(pages / "a" / "b" / "deep.txt", "deep");
  std::map<std::string, std::string> before = readTree(pages);
  ASSERT_EQ(runVask(folder.path(), typeDirectory("pages/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit).status,
            0);
  ASSERT_NE(readTree(pages), before);
  // The same as the undo helper, spelled out.
  VaskOptions options;
  options.arguments = {"--undo"};
  VaskRun run = runVask(folder.path(), "y\n", options);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("changed 3 files"), std::string::npos) << run.output;
  EXPECT_EQ(readTree(pages), before);
}

}  // namespace
}  // namespace vask::testing

namespace vask::testing {
namespace {

// Runs are taken back one after the other, newest first, whatever folder
// each ran in: every undo gives back the state before its run, byte for byte.
TEST(UndoHistory, EachUndoTakesBackTheRunBeforeTheLast) {
  // Four runs in two folders, then four undos; each undo must restore the tree saved just before
  // its run.
  ScratchFolder folder;
  const fs::path one = folder.path() / "one", two = folder.path() / "two";
  fs::create_directories(one);
  fs::create_directories(two);
  // Length 14 is given because the literal holds zero bytes: 2 bytes, then 12.
  const std::string utf16(
      "\xFF\xFE"
      "a\0\r\0\n\0b\0\r\0\n\0",
      14);
  writeFile(one / "big.txt", std::string(1536 * 1024, 'q') + "\nX\nq\nY\n");
  writeFile(one / "u16.txt", utf16);
  writeFile(one / "crlf.txt", "X\r\nkeep\r\nY\r\nend");
  writeFile(two / "c.txt", "X\n");
  // Runs 1, 3 and 4 work in one/ and run 2 in two/, so the undos move between folders.
  const std::string runs[] = {
      typeDirectory("one/") + chooseMethod(1) + typeText("T"),
      typeDirectory("two/") + chooseReplace("X") + typeText("R"),
      typeDirectory("one/") + chooseFromTo("X", "Y") + typeText("F"),
      // The same run again, which only stamps every file once more.
      typeDirectory("one/") + chooseFromTo("X", "Y") + typeText("F"),
  };
  // states[k] is the tree after k runs; states[0] is the tree before any.
  std::vector<std::map<std::string, std::string>> states = {readTree(folder.path())};
  for (const std::string& run : runs) {
    ASSERT_EQ(runVask(folder.path(), run + kRunAndQuit).status, 0);
    states.push_back(readTree(folder.path()));
    // Every run, the repeated fourth too, changes the tree, so each undo has something to restore.
    ASSERT_NE(states.back(), states[states.size() - 2]);
  }
  // left goes 3, 2, 1, 0: the undo of run left + 1 must give back states[left].
  for (std::size_t left = std::size(runs); left-- > 0;) {
    SCOPED_TRACE("taking back run " + std::to_string(left + 1));
    VaskRun run = undo(folder.path(), "y\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // After the undo of run 4, left is 3 and the text reads "3 earlier runs can still be taken
    // back after it."; at left 1 it is singular, and at 0 none remain.
    const std::string earlier = left == 0   ? "No earlier run can be taken back after it."
                                : left == 1 ? "1 earlier run can still be taken back after it."
                                            : std::to_string(left) + " earlier runs can still be taken back after it.";
    // The line follows the last file name in the list.
    EXPECT_NE(run.output.find(".txt\n" + earlier + "\nTake it back (y/n)? "), std::string::npos) << run.output;
    // left == 1 is the undo of run 2, the one in two/.
    EXPECT_NE(run.output.find(left == 1 ? "in the folder \"two/\"" : "in the folder \"one/\""), std::string::npos)
        << run.output;
    EXPECT_EQ(readTree(folder.path()), states[left]);
  }
  // All four records are used up.
  EXPECT_EQ(undo(folder.path(), "y\n").output, "Nothing to undo.\n");
}

// The history keeps at most its bound of runs: the oldest go first.
TEST(UndoHistory, KeepsTheNewestRunsWithinItsBound) {
  VASK_SKIP_UNDER_WINE("a hundred runs take minutes under Wine");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  // Three runs more than the 100 records kept, so the three oldest are not kept.
  constexpr int kRuns = 103;
  for (int n = 0; n < kRuns; ++n)
    ASSERT_EQ(runVask(folder.path(), chooseMethod(2) + typeText(std::to_string(n)) + kRunAndQuit).status, 0);
  // Exactly 100 records in the folder's state home.
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 100u);
  VaskRun run = undo(folder.path(), "y\n");
  // Of the 100 kept, the one taken back leaves 99.
  EXPECT_NE(run.output.find("99 earlier runs can still be taken back after it."), std::string::npos) << run.output;
  // The newest run, which appended 102, is taken back, while the text of run 101 stays.
  EXPECT_EQ(readFile(folder.path() / "a.txt").find("\n102\n"), std::string::npos);
  EXPECT_NE(readFile(folder.path() / "a.txt").find("\n101\n"), std::string::npos);
}

}  // namespace
}  // namespace vask::testing
