// vask --show against the run it shows: its diff, applied with patch to a
// copy of the files as they were before the run, gives the files as the run
// left them, byte for byte; it shows the run --undo would take back; a file
// changed since is named, not shown; bytes that could command a terminal
// never reach it raw; and it writes nothing at all.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/shown_diff.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

VaskOptions withArgument(const char* argument) {
  VaskOptions options;
  options.arguments = {argument};
  return options;
}

VaskRun show(const fs::path& folder, VaskOptions options = withArgument("--show")) {
  return runVask(folder, "", options);
}

VaskRun edit(const fs::path& folder, const std::string& method) {
  return runVask(folder, typeFileType("txt") + typeDirectory("pages/") + method + kRunAndQuit);
}

// Every file of the state folder, by name, with its bytes.
std::map<std::string, std::string> stateOf(const fs::path& stateHome) {
  return fs::exists(stateHome / "vask") ? readTree(stateHome / "vask") : std::map<std::string, std::string>{};
}

struct MethodCase {
  const char* name;
  std::string method;  // as typed
  std::string shownMethod;
  std::string folder = "pages/";
};
void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }

// After each method, on every kind of file: the show names the run's
// method, touches no file, time or record, and its diff applied to the old
// files gives the files the run wrote. One test per method, so that they
// run side by side.
class ShowOfMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ShowOfMethod, ItsDiffAppliedToTheOldFilesGivesTheFilesNow) {
  const std::map<std::string, std::string> files = everyKindOfFile();
  const MethodCase& c = GetParam();
  ScratchFolder folder;
  const fs::path site = folder.path() / "site";
  const fs::path old = folder.path() / "old";
  for (const auto& [name, content] : files) {
    writeFile(site / name, content);
    writeFile(old / name, content);
  }
  const VaskRun run = runVask(site, typeFileType("txt") + typeDirectory(c.folder) + c.method + kRunAndQuit);
  ASSERT_EQ(run.status, 0) << run.output;
  setTimesBack(site);
  const auto edited = readTree(site);
  const auto times = timesOf(site);
  const auto state = stateOf(folder.stateHome());

  const VaskRun shown = show(site);
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_TRUE(shown.output.starts_with("The last run, at ")) << shown.output;
  EXPECT_NE(shown.output.find(", in the folder \"" + c.folder + "\", file type \"txt\", method \"" + c.shownMethod +
                              "\", changed "),
            std::string::npos)
      << shown.output;
  EXPECT_EQ(linesStartingWith(shown.output, "Not shown: "), std::vector<std::string>{}) << shown.output;
  EXPECT_EQ(readTree(site), edited);
  EXPECT_EQ(timesOf(site), times);
  EXPECT_EQ(stateOf(folder.stateHome()), state);

  EXPECT_EQ(applyWithPatch(old, shown.output), 0) << readFile(old / "patch.log") << shown.output;
  fs::remove(old / "patch.log");
  EXPECT_EQ(readTree(old), edited);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ShowOfMethod,
    ::testing::Values(MethodCase{"InsertAtTheBeginning", chooseMethod(1) + typeText("T"), "Insert in the beginning"},
                      MethodCase{"InsertInTheEnd", chooseMethod(2) + typeText("T"), "Insert in the end"},
                      MethodCase{"ReplaceEqualLines", chooseReplace("X") + typeText("T"), "Insert into place"},
                      MethodCase{"ReplaceEqualLinesFragmentFromAFile",
                                 chooseReplaceFromFile("fragment.txt") + typeText("T"), "Insert into place (use file)"},
                      MethodCase{"ReplaceARegion", chooseFromTo("X", "Y") + typeText("T"), "Insert into place from/to"},
                      MethodCase{"ReplaceFiles", chooseMethod(6) + typeText("T"), "Replace files"},
                      MethodCase{"Chain", chooseChain("c", "2") + typeText("T"), "Create chain of files"},
                      MethodCase{"EveryFolderBelow", chooseReplace("X") + typeText("T"), "Insert into place",
                                 "pages/**/"}),
    [](const ::testing::TestParamInfo<MethodCase>& param) { return std::string(param.param.name); });

// A UTF-16 file is shown decoded: the diff applied to its decoded old text
// gives the decoded text of the file now.
TEST(Show, ShowsAUtf16FileDecoded) {
  ScratchFolder folder;
  const std::string old = utf16Le(u"caf\u00e9\r\nX\r\nb\r\n\u20ac");
  writeFile(folder.path() / "pages" / "u.txt", old);
  ASSERT_EQ(edit(folder.path(), chooseReplace("X") + typeText("T\xC3\xA9")).status, 0);
  const VaskRun shown = show(folder.path());
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("\n(UTF-16, shown as UTF-8: this diff is for reading, not for patch)\n--- pages/u.txt\n"),
            std::string::npos)
      << shown.output;
  writeFile(folder.path() / "decoded" / "pages" / "u.txt", decodedUtf16Le(old));
  EXPECT_EQ(applyWithPatch(folder.path() / "decoded", shown.output), 0)
      << readFile(folder.path() / "decoded" / "patch.log");
  EXPECT_EQ(readFile(folder.path() / "decoded" / "pages" / "u.txt"),
            decodedUtf16Le(readFile(folder.path() / "pages" / "u.txt")));
}

// Each way a file can have changed since the run: it is named, with why,
// and not diffed; the file that still holds what the run wrote is shown.
TEST(Show, AFileChangedSinceIsNamedNotShown) {
  ScratchFolder folder;
  const fs::path pages = folder.path() / "pages";
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) writeFile(pages / name, "x\n");
  ASSERT_EQ(edit(folder.path(), chooseMethod(1) + typeText("T")).status, 0);
  const std::string edited = readFile(pages / "a.txt");
  struct Change {
    const char* name;
    std::string content;  // empty: removed
    std::string said;
  };
  std::string sameLength = edited;
  sameLength[0] = 'U';
  const std::vector<Change> changes = {
      {"b.txt", sameLength, "Not shown: pages/b.txt has changed since that run"},
      {"c.txt", edited + "\nmine\n", "Not shown: pages/c.txt has changed since that run"},
      {"d.txt", "", "Not shown: pages/d.txt cannot be opened: "},
      {"e.txt", edited, "Not shown: pages/e.txt is another file now than the one that run edited"},
  };
  for (const Change& change : changes) {
    if (change.content.empty()) {
      fs::remove(pages / change.name);
    } else if (change.content == edited) {
      // Another file of the same content, put in its place.
      writeFile(pages / "new", edited);
      fs::rename(pages / "new", pages / change.name);
    } else {
      writeFile(pages / change.name, change.content);
    }
  }
  const VaskRun shown = show(folder.path());
  ASSERT_EQ(shown.status, 0) << shown.output;
  const std::vector<std::string> notShown = linesStartingWith(shown.output, "Not shown: ");
  ASSERT_EQ(notShown.size(), changes.size()) << shown.output;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(changes[i].name);
    EXPECT_TRUE(notShown[i].starts_with(changes[i].said)) << notShown[i];
  }
  EXPECT_EQ(linesStartingWith(shown.output, "--- "), std::vector<std::string>{"--- pages/a.txt"}) << shown.output;
}

// Bytes of a page and of its name that could command a terminal are shown
// visibly, and the diff says it is then for reading.
TEST(Show, ControlBytesNeverReachTheOutputRaw) {
  ScratchFolder folder;
  writeFile(folder.path() / "pages" / "a.txt", "a\nX\n" + kHostileLine);
  if (!kUnderWine) writeFile(folder.path() / "pages" / "e\x1b[31m\r.txt", "X\n");
  ASSERT_EQ(edit(folder.path(), chooseReplace("X") + typeText("T")).status, 0);
  const VaskRun shown = show(folder.path());
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(rawControlIn(shown.output), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("\n(control characters shown as ^X and M-^X: this diff is for reading, not for "
                              "patch)\n--- pages/a.txt\n"),
            std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find("\n ^[]0;owned^G^[[2Jtext^Mhidden^?M-^[31m\n"), std::string::npos) << shown.output;
  if (!kUnderWine) {
    EXPECT_NE(shown.output.find("\n--- pages/e^[[31m^M.txt\n"), std::string::npos) << shown.output;
  }
}

// The show is of the run --undo would take back: the newest, then after an
// undo the one before, then nothing; without a state folder it makes none.
// A record made before the method was kept shows without it.
TEST(Show, IsOfTheRunUndoWouldTakeBack) {
  ScratchFolder folder;
  writeFile(folder.path() / "pages" / "a.txt", "x\n");
  const VaskRun none = show(folder.path());
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.output, "Nothing to show.\n");
  EXPECT_FALSE(fs::exists(folder.stateHome() / "vask"));

  ASSERT_EQ(edit(folder.path(), chooseMethod(1) + typeText("T")).status, 0);
  const std::string afterFirst = readFile(folder.path() / "pages" / "a.txt");
  ASSERT_EQ(edit(folder.path(), chooseMethod(2) + typeText("U")).status, 0);
  struct Step {
    const char* name;
    std::string method;  // in the head; empty: nothing to show
    std::string before;  // the file before the run shown
  };
  const std::vector<Step> steps = {
      {"the second run", "method \"Insert in the end\"", afterFirst},
      {"after an undo, the first run", "method \"Insert in the beginning\"", "x\n"},
      {"its record without the method's line", "method not recorded", "x\n"},
      {"after a second undo", "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.method == "method \"Insert in the beginning\"") {
      ASSERT_EQ(runVask(folder.path(), "y\n", withArgument("--undo")).status, 0);
    } else if (step.method == "method not recorded") {
      const std::vector<fs::path> records = recordsIn(folder.stateHome());
      ASSERT_EQ(records.size(), 1u);
      std::string record = readFile(records[0]);
      const std::string line = "method 23:Insert in the beginning\n";
      ASSERT_NE(record.find(line), std::string::npos) << record;
      writeFile(records[0], record.erase(record.find(line), line.size()));
    } else if (step.method.empty()) {
      ASSERT_EQ(runVask(folder.path(), "y\n", withArgument("--undo")).status, 0);
    }
    const VaskRun shown = show(folder.path());
    EXPECT_EQ(shown.status, 0) << shown.output;
    if (step.method.empty()) {
      EXPECT_EQ(shown.output, "Nothing to show.\n");
      continue;
    }
    EXPECT_NE(shown.output.find(", " + step.method + ", changed 1 file and created 0 files.\n"), std::string::npos)
        << shown.output;
    writeFile(folder.path() / "before" / "pages" / "a.txt", step.before);
    EXPECT_EQ(applyWithPatch(folder.path() / "before", shown.output), 0)
        << readFile(folder.path() / "before" / "patch.log");
    EXPECT_EQ(readFile(folder.path() / "before" / "pages" / "a.txt"), readFile(folder.path() / "pages" / "a.txt"));
  }
}

// Every read that fails, of a record or of a file: a message that says
// which and why, status 2, and the record and files as they were.
TEST(Show, AFailedReadIsAnError) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "pages" / "a.txt", "a\nX\nb\n");
  ASSERT_EQ(edit(folder.path(), chooseReplace("X") + typeText("T")).status, 0);
  const auto files = readTree(folder.path());
  const auto state = stateOf(folder.stateHome());
  const VaskRun whole = show(folder.path());
  ASSERT_EQ(whole.status, 0);
  VaskOptions faulty = withArgument("--show");
  faulty.binary = VASK_FAULTY_BINARY;
  int failed = 0;
  for (int call = 0; call < 100; ++call) {
    SCOPED_TRACE("read " + std::to_string(call));
    faulty.environment = {"VASK_FAULT=" + std::to_string(call) + ":5:pread"};
    const VaskRun shown = show(folder.path(), faulty);
    EXPECT_EQ(readTree(folder.path()), files);
    EXPECT_EQ(stateOf(folder.stateHome()), state);
    if (shown.status == 0) {
      EXPECT_EQ(shown.output, whole.output);
      break;
    }
    ++failed;
    EXPECT_EQ(shown.status, 2) << shown.output;
    EXPECT_NE(shown.output.find(": Input/output error\nError read file. Program terminated"), std::string::npos)
        << shown.output;
  }
  // The record's head and entries, and the file.
  EXPECT_GE(failed, 3);
}

// A diff of a million replaced lines takes a while to make: Ctrl-C then ends
// the show at once, with the signal's status, not after the whole diff.
TEST(Show, CtrlCWhileADiffIsMadeEndsItWithTheSignalsStatus) {
  VASK_SKIP_UNDER_WINE("a POSIX signal");
  ScratchFolder folder;
  std::string page;
  for (int line = 0; line < 1000000; ++line) page += "x\n";
  writeFile(folder.path() / "a.txt", page);
  ASSERT_EQ(runVask(folder.path(), chooseReplace("x") + typeText("y") + kRunAndQuit).status, 0);
  RunningVask show = startVask(folder.path(), {.environment = {}, .arguments = {"--show"}});
  const std::string head = readUntil(show, "changed 1 file");
  ASSERT_NE(head.find("changed 1 file"), std::string::npos) << head;
  kill(show.pid, SIGINT);
  VaskRun ended = finishVask(show);
  EXPECT_EQ(ended.status, 130) << ended.output.substr(0, 300);
  EXPECT_NE(ended.output.find("Interrupted. Program terminated."), std::string::npos);
  EXPECT_LT(ended.output.size(), page.size()) << "the whole diff was written";
}

}  // namespace
}  // namespace vask::testing
