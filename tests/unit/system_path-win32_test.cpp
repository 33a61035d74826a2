#include <gtest/gtest.h>

#include <string>

#include "platform/system_path.h"

namespace vask::platform {
namespace {

TEST(SystemPath, BothSeparatorsBecomeBackslashes) {
  EXPECT_EQ(toSystemPath("C:/My\\x.txt"), "C:\\My\\x.txt");
  EXPECT_EQ(toSystemPath("pages/a.html"), "pages\\a.html");
  EXPECT_EQ(toSystemPath("\\\\server\\share/a.txt"), "\\\\server\\share\\a.txt");
}

TEST(SystemPath, LongPathsGetThePrefixThatLiftsTheLimit) {
  std::string folder = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\";
  EXPECT_EQ(toSystemPath(folder + "f.txt"), "\\\\?\\" + folder + "f.txt");
  EXPECT_EQ(toSystemPath(folder + "c\\..\\g.txt"), "\\\\?\\" + folder + "g.txt") << "cleaned up first";
  std::string share = "\\\\server\\share\\" + std::string(300, 'c');
  EXPECT_EQ(toSystemPath(share), "\\\\?\\UNC\\server\\share\\" + std::string(300, 'c'));
  EXPECT_EQ(toSystemPath("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
}

}  // namespace
}  // namespace vask::platform
