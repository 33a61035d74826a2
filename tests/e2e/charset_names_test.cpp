// Names typed through a pipe in the charset the typed text is read in from
// there: a folder, a file to read the text from and a chain's name, typed in
// Latin-1. On Windows that is the ANSI code page (windows-1252 under Wine),
// and the names reach the files named so in Unicode; on POSIX a name's bytes
// are the name, and stay as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// The name a file typed as latin1 has on this machine's disk: Wine keeps
// Windows names in UTF-8.
std::string onDisk(const std::string& latin1) {
  if (!kUnderWine) return latin1;
  std::string utf8;
  for (char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

TEST(CharsetNames, NamesTypedThroughAPipeAreTakenAsTheTypedText) {
  const std::string folderName = "caf\xE9", textFile = "t\xE9xt.txt", chainName = "n\xE9";
  ScratchFolder folder;
  fs::create_directories(folder.path() / onDisk(folderName));
  writeFile(folder.path() / onDisk(folderName) / "a.html", "<p>old</p>\n");
  writeFile(folder.path() / onDisk(textFile), "T\n");
  const VaskRun inserted = runVask(folder.path(), typeFileType("html") + typeDirectory(folderName + "/") +
                                                      chooseMethod(1) + textFromFile(textFile) + kRunAndQuit);
  EXPECT_EQ(inserted.status, 0) << inserted.output;
  EXPECT_EQ(readFile(folder.path() / onDisk(folderName) / "a.html"), "T\n\n<p>old</p>\n\n" + kMarker);

  const VaskRun chained = runVask(folder.path(), typeFileType("txt") + typeDirectory(folderName + "/") +
                                                     chooseChain(chainName, "0") + typeText("C") + kRunAndQuit);
  EXPECT_EQ(chained.status, 0) << chained.output;
  EXPECT_TRUE(fs::exists(folder.path() / onDisk(folderName) / (onDisk(chainName) + "0.txt"))) << chained.output;
}

}  // namespace
}  // namespace vask::testing
