// What a run says after its files, at a terminal (and with options): the
// counts and the warnings about what it found, gathered from the run itself;
// the warnings of the settings alone with the summary, before its question.
// Through a pipe without options none of it is said (the transcripts pin that).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/terminal_run.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// The lines between the last file and "Now OK", and the summary's warnings.
std::string saidAfterFiles(const std::string& output) {
  const std::size_t end = output.find("\nNow OK");
  if (end == std::string::npos || end < 2 || output[end - 1] != '\n') return "(nothing)";
  const std::size_t start = output.rfind("\n\n", end - 2);
  if (start == std::string::npos) return "(nothing)";
  return output.substr(start + 2, end - start - 2);
}
std::string saidWithSummary(const std::string& output) {
  const std::size_t question = output.find("This information is correct (y/n)? ");
  const std::size_t text = output.rfind("\nText to insert: ", question);
  if (question == std::string::npos || text == std::string::npos) return "(nothing)";
  std::size_t after = output.find('\n', text + 1);
  // The run as a command, which a terminal is given too, comes first.
  if (output.compare(after + 1, 14, "As a command: ") == 0) after = output.find('\n', after + 1);
  return output.substr(after + 1, question - after - 1);
}

struct CountsCase {
  const char* name;
  std::string folder;  // as typed
  std::string method;
  std::vector<std::pair<std::string, std::string>> files;  // below the scratch folder
  std::string withSummary;
  std::string afterFiles;
};

const std::vector<CountsCase>& countsCases() {
  const std::string T = typeText("T");
  static const std::vector<CountsCase> cases = {
      {"lines replaced, and lines that equal the fragment but for case or spaces",
       "pages/",
       chooseReplace("<p>old</p>") + T,
       {{"pages/a.txt", "<p>old</p>\n  <P>old</p>\nx\n"}, {"pages/b.txt", "x\n"}, {"pages/c.txt", "<p>old</p>\n"}},
       "",
       "Files found: 3\nFiles changed: 3\nLines replaced: 2\n"
       "Warning: 1 line equals the fragment \"<p>old</p>\" but for case or spaces around it: pages/a.txt:2.\n"},
      {"a fragment that no line equals, and near lines past the first three",
       "pages/",
       chooseReplace("x") + T,
       {{"pages/a.txt", "X\n x\nx \n\tx\nX\n"}},
       "",
       "Files found: 1\nFiles changed: 1\nLines replaced: 0\n"
       "Warning: no line in any file equals the fragment \"x\"; 5 lines equal it but for case or spaces around it.\n"
       "Warning: 5 lines equal the fragment \"x\" but for case or spaces around it: pages/a.txt:1, pages/a.txt:2, "
       "pages/a.txt:3 and 2 more.\n"},
      {"a region with no \"to\" line",
       "pages/",
       chooseFromTo("X", "Y") + T,
       {{"pages/a.txt", "a\nX\nb\nY\nX\nc\nd"}, {"pages/b.txt", "a\nX\nb\nY\n"}},
       "",
       "Files found: 2\nFiles changed: 2\nRegions replaced: 3\n"
       "Warning: in pages/a.txt the last \"from\" line had no \"to\" line after it: the region ran to the end of the "
       "file, and 2 lines after the \"from\" line went.\n"},
      {"insert at the beginning in a tree",
       "pages/**/",
       chooseMethod(1) + T,
       {{"pages/a.txt", "a\n"}, {"pages/in/b.txt", "b\n"}},
       "",
       "Files found: 2\nFiles changed: 2\n"},
      {"replace files, warned of with the summary",
       "pages/",
       chooseMethod(6) + T,
       {{"pages/a.txt", "a\n"}},
       "Warning: \"Replace files\" writes over every file whole: after it, each file found holds only the text and "
       "the marker, whatever it held before.\n",
       "Files found: 1\nFiles changed: 1\n"},
      {"a folder typed without its final separator, and a tree the same",
       "pages/**",
       chooseMethod(2) + T,
       {{"pages/a.txt", "a\n"}},
       "Warning: the folder pages/** is typed without a final separator, so it starts the names searched for "
       "(pages/***.txt); type pages/**/ for the files in it.\n",
       "Files found: 1\nFiles changed: 1\n"},
      {"a chain", "", chooseChain("c", "1") + T, {}, "", "Chain files: 2\n"},
      {"no method chosen", "pages/", T, {{"pages/a.txt", "a\n"}}, "", "No method chosen: nothing was done.\n"},
  };
  return cases;
}

TEST(RunCounts, AtATerminalTheRunSaysWhatItDidAndFound) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  for (const CountsCase& c : countsCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const auto& [name, content] : c.files) writeFile(folder.path() / name, content);
    const std::string script = typeFileType("txt") + typeDirectory(c.folder) + c.method + kRunAndQuit;
    TerminalRun run = runAtTerminal(folder.path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(saidWithSummary(run.output), c.withSummary) << run.output;
    EXPECT_EQ(saidAfterFiles(run.output), c.afterFiles) << run.output;
  }
}

std::vector<std::string> batch(std::vector<std::string> values) {
  std::vector<std::string> arguments = {"--batch", "--yes", "--type", "txt", "--folder", "pages/", "--text", "T"};
  arguments.insert(arguments.end(), values.begin(), values.end());
  return arguments;
}

// Given options, a run through a pipe says its counts too.
TEST(RunCounts, WithOptionsTheRunSaysThemThroughAPipe) {
  ScratchFolder folder;
  writeFile(folder.path() / "pages" / "a.txt", "<p>old</p>\n");
  VaskRun run = runVask(folder.path(), "",
                        {.environment = {}, .arguments = batch({"--method", "line", "--fragment", "<p>old</p>"})});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\n\nFiles found: 1\nFiles changed: 1\nLines replaced: 1\n\nNow OK\n"), std::string::npos)
      << run.output;
}

struct MustMatchCase {
  const char* name;
  std::vector<std::string> values;
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  std::string said;  // the last line, when nothing is written
};

// --must-match: nothing found to edit writes nothing and makes no record,
// and says what was looked for and where; a match anywhere, the last file
// included, lets the run go on as without it.
TEST(MustMatch, WritesNothingWhenNothingMatches) {
  const std::vector<MustMatchCase> cases = {
      {"no line equals the fragment",
       {"--method", "line", "--fragment", "<p>old</p>"},
       {{"pages/a.txt", "<p>Old</p>\n"}, {"pages/b.txt", "x\n"}},
       1,
       "No line equals \"<p>old</p>\" in pages/*.txt: nothing written.\n"},
      {"no line equals the \"from\" fragment",
       {"--method", "region", "--from", "F", "--to", "T"},
       {{"pages/a.txt", "T\n"}},
       1,
       "No line equals \"F\" in pages/*.txt: nothing written.\n"},
      {"no file found, of either type",
       {"--type", "txt,htm", "--method", "begin"},
       {{"pages/a.html", "a\n"}},
       1,
       "No file matches pages/*.txt or pages/*.htm: nothing written.\n"},
      {"a line in the last file",
       {"--method", "line", "--fragment", "X"},
       {{"pages/a.txt", "a\n"}, {"pages/b.txt", "X\n"}},
       0,
       ""},
      {"the beginning needs only a file", {"--method", "begin"}, {{"pages/a.txt", "a\n"}}, 0, ""},
  };
  for (const MustMatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const auto& [name, content] : c.files) writeFile(folder.path() / name, content);
    const std::map<std::string, std::string> before = readTree(folder.path());
    std::vector<std::string> values = c.values;
    values.push_back("--must-match");
    std::vector<std::string> arguments = batch(values);
    // A later --type is another value for the same option: the first goes.
    if (std::find(values.begin(), values.end(), "--type") != values.end())
      arguments.erase(arguments.begin() + 2, arguments.begin() + 4);
    VaskRun run = runVask(folder.path(), "", {.environment = {}, .arguments = arguments});
    EXPECT_EQ(run.status, c.status) << run.output;
    if (c.status == 0) {
      EXPECT_NE(readTree(folder.path()), before);
      EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
      continue;
    }
    EXPECT_TRUE(run.output.ends_with("\n" + c.said)) << run.output;
    EXPECT_EQ(readTree(folder.path()), before);
    EXPECT_TRUE(recordsIn(folder.stateHome()).empty());
  }
}

}  // namespace
}  // namespace vask::testing
