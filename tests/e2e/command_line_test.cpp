// The two arguments vask answers before its menus start, the two that take
// back or show a run instead, and the refusal of what it does not take (the
// options that preset the menus are options_test's).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {

VaskRun runWith(const std::vector<std::string>& arguments) {
  ScratchFolder folder;
  VaskOptions options;
  options.arguments = arguments;
  options.captureErrors = true;
  return runVask(folder.path(), "~", options);
}

TEST(CommandLine, VersionIsOneLine) {
  VaskRun run = runWith({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "vask " VASK_VERSION "\n");
  EXPECT_EQ(run.errors, "");
}

TEST(CommandLine, HelpSaysWhatItDoesHowItIsDrivenAndWhereTheManualIs) {
  VaskRun run = runWith({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* part :
       {"edits every file of one type in one folder", "driven by its\nnumbered menus",
        "pages/**/ takes that folder and every folder below it", "in the file's own charset", "man vask",
        "doc/manual.md", "vask --undo", "--preview", "vask --show", "--batch", "--type TYPE[,TYPE...]", "--must-match",
        "--only-changed", "--binary", "--no-ignore", "usage: vask [OPTION...]"})
    EXPECT_NE(run.output.find(part), std::string::npos) << part << " in:\n" << run.output;
  EXPECT_EQ(run.errors, "");
  EXPECT_LE(std::count(run.output.begin(), run.output.end(), '\n'), 40) << run.output;
}

// Windows programs are asked for help with /?, and there the manual at hand
// is manual.md beside vask.exe; elsewhere /? is no argument vask takes.
TEST(CommandLine, SlashQuestionMarkIsHelpOnWindowsOnly) {
  VaskRun run = runWith({"/?"});
  if (kUnderWine) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, runWith({"--help"}).output);
    EXPECT_NE(run.output.find("edits every file of one type in one folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The manual: manual.md beside vask.exe"), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.errors.starts_with("vask: unexpected argument /?\nusage: vask")) << run.errors;
    EXPECT_NE(runWith({"--help"}).output.find("The manual: `man vask` once installed"), std::string::npos);
  }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithAUsageLine) {
  struct Refused {
    std::vector<std::string> arguments;
    std::string said;
  };
  const std::vector<Refused> refused = {{{"-h"}, "unexpected argument -h"},
                                        {{"--versions"}, "unknown option --versions"},
                                        {{"x"}, "unexpected argument x"},
                                        {{"--help", "--version"}, "--help takes no other argument beside it"},
                                        {{"--version", "extra"}, "--version takes no other argument beside it"},
                                        {{"--preview", "--undo"}, "--undo takes only --yes and --batch"},
                                        {{"--show", "--undo"}, "--undo and --show cannot be given together, nor twice"},
                                        {{"--show", "--yes"}, "--show takes only --batch"},
                                        {{""}, "unexpected argument "}};
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.said);
    VaskRun run = runWith(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "vask: " + c.said + "\n" +
                              "usage: vask [OPTION...]   |   vask --undo [--yes] [--batch]   |   vask --show\n"
                              "       vask --help   |   vask --version\n");
  }
}

TEST(CommandLine, WithoutArgumentsTheMenuStarts) {
  VaskRun run = runWith({});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.starts_with("\n\t\t\tMERO Vask\n")) << run.output;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace vask::testing
