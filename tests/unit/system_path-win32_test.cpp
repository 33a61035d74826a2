#include <gtest/gtest.h>

#include <string>

#include "platform/system_path.h"

namespace vask::platform {
namespace {

TEST(SystemPath, BothSeparatorsBecomeBackslashes) {
  EXPECT_EQ(toSystemPath("C:/My\\x.txt").text(), "C:\\My\\x.txt");
  EXPECT_EQ(toSystemPath("pages/a.html").text(), "pages\\a.html");
  EXPECT_EQ(toSystemPath("\\\\server\\share/a.txt").text(), "\\\\server\\share\\a.txt");
}

TEST(SystemPath, LongPathsGetThePrefixThatLiftsTheLimit) {
  std::string folder = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\";
  EXPECT_EQ(toSystemPath(folder + "f.txt").text(), "\\\\?\\" + folder + "f.txt");
  EXPECT_EQ(toSystemPath(folder + "c\\..\\g.txt").text(), "\\\\?\\" + folder + "g.txt") << "cleaned up first";
  std::string share = "\\\\server\\share\\" + std::string(300, 'c');
  EXPECT_EQ(toSystemPath(share).text(), "\\\\?\\UNC\\server\\share\\" + std::string(300, 'c'));
  EXPECT_EQ(toSystemPath("\\\\?\\C:\\x").text(), "\\\\?\\C:\\x");
}

}  // namespace
}  // namespace vask::platform
