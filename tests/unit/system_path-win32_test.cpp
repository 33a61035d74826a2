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

// A name the system lists is carried as UTF-8 and turned back into UTF-16 to
// be opened: an unpaired surrogate (which NTFS allows in names) must come back
// as it was, not as U+FFFD, which would open a neighbour named with a real one.
TEST(SystemPath, NamesComeBackToTheSystemAsTheyWereListed) {
  struct Case {
    const char* name;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII", "plain.txt"},
      {"accents, CJK and a pair", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\x84.txt"},
      {"an unpaired first half", "a\xED\xA0\xBD.txt"},
      {"an unpaired second half", "a\xED\xB3\x84.txt"},
      {"a second half before a first", "\xED\xB3\x84\xED\xA0\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toSystemPath(c.utf8).text(), c.utf8);
  }
  EXPECT_NE(toSystemPath("a\xED\xA0\xBD.txt").text(), toSystemPath("a\xEF\xBF\xBD.txt").text());
  // Bytes that are no UTF-8 at all become U+FFFD, as the system's own conversion makes them.
  EXPECT_EQ(toSystemPath("a\xFF.txt").text(), "a\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace vask::platform
