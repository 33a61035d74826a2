// vask --preview against the run that follows it: the diff it shows, applied
// with patch to a copy of the old files, gives the files the run writes, byte
// for byte; a no touches nothing; the warnings; bytes that could command a
// terminal never reach it raw.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/shown_diff.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kEditQuestion = "\nEdit these files (y/n)? ";

std::string setupOf(const std::string& folder, const std::string& method) {
  return typeFileType("txt") + typeDirectory(folder) + method;
}

VaskRun preview(const fs::path& folder, const std::string& setup, char answer) {
  return runVask(folder, setup + "5\ny\n" + std::string(1, answer) + "\n~",
                 {.environment = {}, .arguments = {"--preview"}});
}

// A run's record and its scratch file alike: a preview leaves neither.
std::vector<std::string> runFilesIn(const fs::path& stateHome) {
  std::vector<std::string> names;
  if (!fs::exists(stateHome / "vask")) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(stateHome / "vask"))
    if (entry.path().filename().string().starts_with("run-")) names.push_back(entry.path().filename().string());
  return names;
}

struct MethodCase {
  const char* name;
  std::string method;  // as typed
  std::string folder = "pages/";
};
// Named in the test's name, not dumped as bytes.
void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }

// Every method on every kind of file: a preview answered no leaves files,
// times and records as they were; its diff, applied with patch to a copy,
// gives the files that the yes then writes, and the yes prints what a plain
// run prints. One test per method, so that they run side by side.
class PreviewOfMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(PreviewOfMethod, ShowsWhatTheRunWrites) {
  const std::map<std::string, std::string> files = everyKindOfFile();
  const MethodCase& c = GetParam();
  ScratchFolder folder;
  for (const auto& [name, content] : files) {
    writeFile(folder.path() / "edited" / name, content);
    writeFile(folder.path() / "plain" / name, content);
  }
  const fs::path edited = folder.path() / "edited";
  setTimesBack(edited);
  const auto before = readTree(edited);
  const auto timesBefore = timesOf(edited);
  const std::string setup = setupOf(c.folder, c.method);

  VaskRun shown = preview(edited, setup, 'n');
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_EQ(readTree(edited), before);
  EXPECT_EQ(timesOf(edited), timesBefore);
  EXPECT_TRUE(runFilesIn(folder.stateHome()).empty());
  ASSERT_NE(shown.output.find(kEditQuestion), std::string::npos) << shown.output;

  fs::copy(edited, folder.path() / "patched", fs::copy_options::recursive);
  EXPECT_EQ(applyWithPatch(folder.path() / "patched", shown.output), 0)
      << readFile(folder.path() / "patched" / "patch.log") << shown.output;
  fs::remove(folder.path() / "patched" / "patch.log");

  VaskRun run = preview(edited, setup, 'y');
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(readTree(folder.path() / "patched"), readTree(edited));
  EXPECT_FALSE(recordsIn(folder.stateHome()).empty());

  // The yes: what a plain run prints, after what the preview printed.
  VaskRun plain = runVask(folder.path() / "plain", setup + kRunAndQuit);
  ASSERT_EQ(plain.status, 0) << plain.output;
  const std::size_t afterQuestion = run.output.find(kEditQuestion) + kEditQuestion.size();
  const std::string summaryEnd = "This information is correct (y/n)? ";
  const std::size_t afterSummary = plain.output.find(summaryEnd) + summaryEnd.size();
  EXPECT_EQ(run.output.substr(afterQuestion), plain.output.substr(afterSummary));
  EXPECT_EQ(readTree(folder.path() / "plain"), readTree(edited));
  // The files in the order the run takes them (the chain's run names its
  // files in its own words).
  if (!c.method.starts_with("3\n7")) {
    EXPECT_EQ(linesStartingWith(run.output.substr(0, afterQuestion), "Working on "),
              linesStartingWith(plain.output, "Working on "));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, PreviewOfMethod,
    ::testing::Values(MethodCase{"InsertAtTheBeginning", chooseMethod(1) + typeText("T")},
                      MethodCase{"InsertInTheEnd", chooseMethod(2) + typeText("T")},
                      MethodCase{"ReplaceEqualLines", chooseReplace("X") + typeText("T")},
                      MethodCase{"ReplaceEqualLinesFragmentFromAFile",
                                 chooseReplaceFromFile("fragment.txt") + typeText("T")},
                      MethodCase{"ReplaceARegion", chooseFromTo("X", "Y") + typeText("T")},
                      MethodCase{"ARegionToTheEndOfTheFile", chooseFromTo("Y", "none") + typeText("T")},
                      MethodCase{"ReplaceFiles", chooseMethod(6) + typeText("T")},
                      MethodCase{"Chain", chooseChain("c", "2") + typeText("T")},
                      MethodCase{"EveryFolderBelow", chooseReplace("X") + typeText("T"), "pages/**/"}),
    [](const ::testing::TestParamInfo<MethodCase>& param) { return std::string(param.param.name); });

// A file in UTF-16 is shown decoded, which patch cannot apply to the file
// itself: the diff applied to the file's decoded text gives the decoded text
// of what the run writes.
TEST(Preview, ShowsAUtf16FileDecoded) {
  const std::vector<MethodCase> cases = {
      {"replace equal lines", chooseReplace("X") + typeText("T\xC3\xA9")},
      {"insert in the end", chooseMethod(2) + typeText("T")},
      {"a region", chooseFromTo("X", "Y") + typeText("T")},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string old = utf16Le(u"caf\u00e9\r\nX\r\nb\r\nY\r\n\u20ac");
    writeFile(folder.path() / "pages" / "u.txt", old);
    VaskRun shown = preview(folder.path(), setupOf("pages/", c.method), 'n');
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(
        shown.output.find("\n(UTF-16, shown as UTF-8: this diff is for reading, not for patch)\n--- pages/u.txt\n"),
        std::string::npos)
        << shown.output;
    EXPECT_EQ(readFile(folder.path() / "pages" / "u.txt"), old);

    writeFile(folder.path() / "decoded" / "pages" / "u.txt", decodedUtf16Le(old));
    EXPECT_EQ(applyWithPatch(folder.path() / "decoded", shown.output), 0)
        << readFile(folder.path() / "decoded" / "patch.log");
    ASSERT_EQ(preview(folder.path(), setupOf("pages/", c.method), 'y').status, 0);
    EXPECT_EQ(readFile(folder.path() / "decoded" / "pages" / "u.txt"),
              decodedUtf16Le(readFile(folder.path() / "pages" / "u.txt")));
  }
}

struct WarningCase {
  const char* name;
  std::string folder;
  std::string method;
  std::string content;  // of pages/a.txt
  std::vector<std::string> warnings;
};

// Each warning where a user is about to lose more than they may think, and
// nowhere else.
TEST(Preview, WarnsWhereItApplies) {
  const std::string T = typeText("T");
  const std::vector<WarningCase> cases = {
      {"a region with no \"to\" line after its \"from\" line",
       "pages/",
       chooseFromTo("X", "Y") + T,
       "a\nY\nX\nb\nc\n",
       {"Warning: in pages/a.txt the last \"from\" line has no \"to\" line after it: the region runs to the end of "
        "the file, and 2 lines after the \"from\" line would go."}},
      {"a region that ends", "pages/", chooseFromTo("X", "Y") + T, "a\nX\nb\nY\nc\n", {}},
      {"a fragment that no line equals",
       "pages/",
       chooseReplace("x") + T,
       " X \nx\t\nxx\n",
       {"Warning: no line in any file equals the fragment \"x\"; 2 lines equal it but for case or spaces around "
        "it.",
        "Warning: 2 lines equal the fragment \"x\" but for case or spaces around it: pages/a.txt:1, pages/a.txt:2."}},
      {"a fragment some line equals, another but for spaces and case",
       "pages/",
       chooseReplace("x") + T,
       " X \nx\n",
       {"Warning: 1 line equals the fragment \"x\" but for case or spaces around it: pages/a.txt:1."}},
      {"a fragment some lines equal", "pages/", chooseReplace("x") + T, "x\nx\n", {}},
      {"a \"from\" fragment that no line equals",
       "pages/",
       chooseFromTo("from", "to") + T,
       "a\n",
       {"Warning: no line in any file equals the \"from\" fragment \"from\"; 0 lines equal it but for case or "
        "spaces around it."}},
      {"replace files",
       "pages/",
       chooseMethod(6) + T,
       "a\n",
       {"Warning: \"Replace files\" writes over every file whole: after it, 1 file holds only the text and the "
        "marker, whatever it held before."}},
      {"insert at the beginning", "pages/", chooseMethod(1) + T, "a\n", {}},
      {"a folder typed without its final separator",
       "pages",
       chooseMethod(1) + T,
       "a\n",
       {"Warning: the folder pages is typed without a final separator, so it starts the names searched for "
        "(pages*.txt); type pages/ for the files in it."}},
      {"a tree typed without its final separator",
       "pages/**",
       chooseMethod(1) + T,
       "a\n",
       {"Warning: the folder pages/** is typed without a final separator, so it starts the names searched for "
        "(pages/***.txt); type pages/**/ for the files in it."}},
      {"a name prefix that is no folder", "pag", chooseMethod(1) + T, "a\n", {}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "pages" / "a.txt", c.content);
    VaskRun shown = preview(folder.path(), setupOf(c.folder, c.method), 'n');
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(linesStartingWith(shown.output, "Warning: "), c.warnings) << shown.output;
    EXPECT_EQ(readFile(folder.path() / "pages" / "a.txt"), c.content);
  }
}

TEST(Preview, ControlBytesInAFileNeverReachTheOutputRaw) {
  ScratchFolder folder;
  writeFile(folder.path() / "pages" / "a.txt", "a\nX\n" + kHostileLine);
  VaskRun shown = preview(folder.path(), setupOf("pages/", chooseReplace("X") + typeText("T")), 'n');
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(rawControlIn(shown.output), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("\n(control characters shown as ^X and M-^X: this diff is for reading, not for "
                              "patch)\n--- pages/a.txt\n"),
            std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find("\n ^[]0;owned^G^[[2Jtext^Mhidden^?M-^[31m\n"), std::string::npos) << shown.output;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int n = 0; n < times; ++n) text += piece;
  return text;
}

struct DecodedLineCase {
  const char* name;
  std::string declaration;
  std::string line;   // in the page's charset
  std::string shown;  // as the preview shows it, in UTF-8
  std::string header;
};

// A byte that a page's charset reads as a control is shown visibly once
// decoded, as one in a UTF-8 file is; a byte that is no character of the
// charset is shown by its value.
TEST(Preview, ControlsOfAPagesCharsetNeverReachTheOutputRaw) {
  const std::vector<DecodedLineCase> cases = {
      {"ISO-8859-2 bytes for C1 controls, and an ESC", "<meta charset=\"iso-8859-2\">",
       "<p>\x85\x1b[2J \x9b"
       "31m \xB1</p>",
       "<p>M-^E^[[2J M-^[31m \xC4\x85</p>", "ISO-8859-2, shown as UTF-8; control characters shown as ^X and M-^X"},
      {"a Shift_JIS lead byte with no second byte", "<meta charset=\"shift_jis\">", "<p>\x81 \x82\xA0</p>",
       "<p>\\x81 \xE3\x81\x82</p>", "Shift_JIS, shown as UTF-8; bytes not of Shift_JIS shown as \\xHH"},
      // Read in pieces, one of which ends inside a character.
      {"a Shift_JIS line longer than a piece", "<meta charset=\"shift_jis\">", "a" + repeated("\x82\xA0", 40000),
       "a" + repeated("\xE3\x81\x82", 40000), "Shift_JIS, shown as UTF-8"},
  };
  for (const DecodedLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string page = c.declaration + "\nX\n" + c.line + "\n";
    writeFile(folder.path() / "pages" / "a.txt", page);
    VaskRun shown = preview(folder.path(), setupOf("pages/", chooseReplace("X") + typeText("T")), 'n');
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(rawControlIn(shown.output), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("\n(" + c.header + ": this diff is for reading, not for patch)\n--- pages/a.txt\n"),
              std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("\n-X\n+T\n " + c.shown + "\n"), std::string::npos) << shown.output.substr(0, 2000);
    EXPECT_EQ(readFile(folder.path() / "pages" / "a.txt"), page);
  }
}

// A file name holding an escape sequence is shown visibly wherever vask
// names it: the preview, the run, a stop's message, the undo.
TEST(Preview, ControlBytesInAFileNameNeverReachTheOutputRaw) {
  VASK_SKIP_UNDER_WINE("Windows names cannot hold control characters");
  ScratchFolder folder;
  const std::string name = "e\x1b[31m\r.txt";
  const std::string shownName = "pages/e^[[31m^M.txt";
  writeFile(folder.path() / "pages" / name, "X\n");
  const std::string setup = setupOf("pages/", chooseMethod(1) + typeText("T"));
  VaskRun shown = preview(folder.path(), setup, 'y');
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(rawControlIn(shown.output), std::string::npos) << shown.output;
  EXPECT_EQ(linesStartingWith(shown.output, "Working on "), std::vector<std::string>(2, "Working on " + shownName));

  writeFile(folder.path() / "pages" / name, "changed since\n");
  VaskRun undo = runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}});
  EXPECT_EQ(undo.status, 1) << undo.output;
  EXPECT_EQ(rawControlIn(undo.output), std::string::npos) << undo.output;
  EXPECT_NE(undo.output.find("Left as it is: "), std::string::npos) << undo.output;

  // A write that fails: the stop names the file.
  VaskOptions faulty;
  faulty.binary = VASK_FAULTY_BINARY;
  faulty.environment = {"TMPDIR=" + folder.path().string(), "VASK_FAULT=1:28:pwritev"};
  VaskRun stopped = runVask(folder.path(), setup + kRunAndQuit, faulty);
  EXPECT_EQ(stopped.status, 2) << stopped.output;
  EXPECT_EQ(rawControlIn(stopped.output), std::string::npos) << stopped.output;
  EXPECT_NE(stopped.output.find("Cannot write " + shownName), std::string::npos) << stopped.output;
}

// A line feed in a name would forge a line of vask's own, or in a diff the
// header of another file that patch would then create or edit.
TEST(Preview, ANameHoldingALineFeedIsShownOnOneLine) {
  VASK_SKIP_UNDER_WINE("a name holding a line feed");
  ScratchFolder folder;
  writeFile(folder.path() / "a\n+++ b.txt", "x\n");
  const std::string setup = chooseMethod(1) + typeText("T");
  VaskRun preview = runVask(folder.path(), setup + "5\ny\nn\n~", {.environment = {}, .arguments = {"--preview"}});
  VaskRun run = runVask(folder.path(), setup + kRunAndQuit);
  VaskRun show = runVask(folder.path(), "", {.environment = {}, .arguments = {"--show"}});
  for (const VaskRun* shown : {&preview, &run, &show}) {
    EXPECT_EQ(shown->status, 0) << shown->output;
    EXPECT_EQ(shown->output.find("a\n"), std::string::npos) << shown->output;
    EXPECT_EQ(shown->output.find("\n+++ b.txt"), std::string::npos) << shown->output;
  }
  EXPECT_NE(run.output.find("Working on a^J+++ b.txt"), std::string::npos) << run.output;
  EXPECT_NE(show.output.find("this diff is for reading, not for patch)\n--- a^J+++ b.txt"), std::string::npos)
      << show.output;
}

// The question after the diff takes a word: "maybe" asks again, and the
// line end of the yes is the one the menu drops, as after the summary's.
TEST(Preview, ItsQuestionTakesYesOrNoAsWholeWords) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + "5\ny\nmaybe\nyes\n~",
                        {.environment = {}, .arguments = {"--preview"}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(kEditQuestion + kEditQuestion + "\nWorking on a.txt"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\na\n\n" + kMarker);
  EXPECT_TRUE(run.output.ends_with("Have a nice day!")) << run.output;
}

}  // namespace
}  // namespace vask::testing
