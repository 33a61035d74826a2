#include <gtest/gtest.h>

#include "platform/system_path.h"

namespace vask::platform {
namespace {

TEST(SystemPath, BackslashesBecomeSlashes) {
  EXPECT_EQ(toSystemPath("C\\My\\x.txt"), "C/My/x.txt");
  EXPECT_EQ(toSystemPath("plain/path"), "plain/path");
}

}  // namespace
}  // namespace vask::platform
