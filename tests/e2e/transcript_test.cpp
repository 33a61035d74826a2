// Walks tests/e2e/cases: each case is a folder holding
//   input    the bytes typed on standard input
//   stdout   what vask must write, byte for byte, with the menu texts below
//            written as @NAME@ so a case shows what is particular to it
//   status   the exit status (0 when absent)
//   before/  the working folder's files at the start (empty when absent)
//   after/   the files at the end (the same as before/ when absent)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"@MAIN@",
     "\n\t\t\tMERO Vask\n\nGreetings! What do you want to do?\n1. Change filetype\n2. Change directory\n"
     "3. Change method \n4. Change text to insert\n5. Add/Change files\n"},
    {"@METHODS@",
     "\n\nEnter your choise:\n1. Insert in the beginning\n2. Insert in the end\n3. Insert into place\n"
     "4. Insert into place (use file)\n5. Insert into place from/to\n6. Replace files\n7. Create chain of files\n"},
    {"@TEXTS@", "\n\nEnter your choise:\n1. Change text\n2. Change text (use file)"},
    {"@FILETYPE@", "\n\nEnter filetype (for example: txt or html):\n"},
    {"@DIRECTORY@",
     "\n\nEnter the full destination, or if program in parent folder - short adress.\n"
     "For example C:\\MyDoc\\MYTEXT\\ or MYTEXT\\ if Vaske in MyDoc directory:\n"},
    {"@INSERT@", "\n\nEnter some fragment which you want to insert and then ENTER:\n"},
    {"@REPLACE@", "\n\nEnter some fragment which you want to replace and then ENTER:\n"},
    {"@RETRY@", "\nPlease, try again. To exit ~\n"},
    {"@DONE@", "\nNow OK\nPress enter to exit"},
    {"@FAREWELL@", "\n\nMERO Vask\tbatch editing for folders of text files and web pages\n\nHave a nice day!"},
    {"@EOF@", "\nEnd of input. Program terminated."},
};

std::string expand(std::string text) {
  for (const auto& [token, replacement] : kTexts) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + replacement.size()))
      text.replace(at, token.size(), replacement);
  }
  return text;
}

fs::path casesRoot() { return fs::path(VASK_SOURCE_DIR) / "tests" / "e2e" / "cases"; }

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(casesRoot()))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesOutputStatusAndFiles) {
  const fs::path source = casesRoot() / GetParam();
  ScratchFolder scratch;
  const fs::path work = scratch.path() / "work";
  const fs::path temp = scratch.path() / "tmp";
  fs::create_directories(work);
  fs::create_directories(temp);
  if (fs::exists(source / "before")) fs::copy(source / "before", work, fs::copy_options::recursive);

  VaskRun run = runVask(work, readFile(source / "input"), {{"TMPDIR=" + temp.string()}});

  EXPECT_EQ(run.output, expand(readFile(source / "stdout")));
  int expectedStatus = fs::exists(source / "status") ? std::stoi(readFile(source / "status")) : 0;
  EXPECT_EQ(run.status, expectedStatus);
  fs::path expectedFiles = fs::exists(source / "after") ? source / "after" : source / "before";
  std::map<std::string, std::string> expected;
  if (fs::exists(expectedFiles)) expected = readTree(expectedFiles);
  EXPECT_EQ(readTree(work), expected);
  EXPECT_TRUE(fs::is_empty(temp)) << "the scratch file was left behind";
}

std::string testNameOf(const ::testing::TestParamInfo<std::string>& caseInfo) {
  std::string name = caseInfo.param;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, ::testing::ValuesIn(caseNames()), testNameOf);

}  // namespace
}  // namespace vask::testing
