// The two arguments vask answers before its menus start, the three that
// start it otherwise, and the refusal of every other.
#include <gtest/gtest.h>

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
  for (const char* part : {"edits every file of one type in one folder", "driven by its\nnumbered menus",
                           "pages/**/ takes that folder and every folder below it", "in the file's own charset",
                           "man vask", "README.md", "vask --undo", "vask --preview", "vask --show",
                           "Usage: vask [--preview | --show | --undo | --help | --version]"})
    EXPECT_NE(run.output.find(part), std::string::npos) << part << " in:\n" << run.output;
  EXPECT_EQ(run.errors, "");
}

// Windows programs are asked for help with /?, and there the manual at hand
// is the README beside vask.exe; elsewhere /? is no argument vask takes.
TEST(CommandLine, SlashQuestionMarkIsHelpOnWindowsOnly) {
  VaskRun run = runWith({"/?"});
  if (kUnderWine) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, runWith({"--help"}).output);
    EXPECT_NE(run.output.find("edits every file of one type in one folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The manual: README.md beside vask.exe"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("README.md"), run.output.find("man vask")) << run.output;
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "usage: vask [--preview | --show | --undo | --help | --version]\n");
    EXPECT_NE(runWith({"--help"}).output.find("The manual: `man vask`"), std::string::npos);
  }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithAUsageLine) {
  const std::vector<std::vector<std::string>> refused = {{"-h"},
                                                         {"--versions"},
                                                         {"x"},
                                                         {"--help", "--version"},
                                                         {"--version", "extra"},
                                                         {"--preview", "--undo"},
                                                         {"--show", "--undo"},
                                                         {""}};
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    VaskRun run = runWith(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "usage: vask [--preview | --show | --undo | --help | --version]\n");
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
