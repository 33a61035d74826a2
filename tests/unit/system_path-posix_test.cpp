#include <gtest/gtest.h>

#include "platform/system_path.h"

namespace vask::platform {
namespace {

TEST(SystemPath, BackslashesBecomeSlashes) {
  EXPECT_EQ(toSystemPath("C\\My\\x.txt").text(), "C/My/x.txt");
  EXPECT_EQ(toSystemPath("plain/path").text(), "plain/path");
}

// A name a listing gave is used exactly as listed: its '\' is part of the
// name, not a separator, whatever the typed folder's were.
TEST(SystemPath, ListedNamesJoinTheirFolderUnconverted) {
  EXPECT_EQ(inFolder(toSystemPath("pages\\"), "sub\\x.txt").text(), "pages/sub\\x.txt");
  EXPECT_EQ(inFolder(SystemPath(), "a\\b.txt").text(), "a\\b.txt");
}

}  // namespace
}  // namespace vask::platform
