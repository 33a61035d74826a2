/*
 * Checks three pieces of typed-pattern handling against tables of cases. matchesWildcard compares
 * a whole name against '*' and '?' patterns. splitSearchPattern divides a typed pattern into
 * folder and name pattern at its last '/' or '\'. treeFolderOf decides whether a typed folder asks
 * for a walk of a tree. Each row holds its input and expected result, and every failure message
 * names the input.
 */
#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace vask::platform {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(Wildcard, MatchesWholeNames) {
  // Each pattern must match the whole name, not a part of it. The "*a*a*a*b" row cannot match,
  // since the name has no 'b', and it must still finish quickly against 32 letters.
  const WildcardCase cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", ".txt", true},  // '*' may match nothing
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.TXT", false},  // case counts on this platform
      {"*.txt", "atxt", false},
      {"*.", "a.", true},
      {"*.", "a", false},
      {"*.*", "a.b", true},
      {"*.*", "ab", false},
      {"b*.txt", "b1.txt", true},
      {"b*.txt", "ab1.txt", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no runaway backtracking
      {"**", "", true},
      {"*.html", "index.html", true},
  };
  for (const WildcardCase& c : cases)
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

struct SplitCase {
  const char* pattern;
  const char* folder;
  const char* namePattern;
};

TEST(Wildcard, SplitsAtTheLastSeparatorOfEitherKind) {
  // The folder keeps its trailing separator, and a pattern with no separator has an empty folder.
  const SplitCase cases[] = {
      {"*.txt", "", "*.txt"},
      {"pages/*.html", "pages/", "*.html"},
      {"MYTEXT\\*.txt", "MYTEXT\\", "*.txt"},
      {"a/b\\c/*.txt", "a/b\\c/", "*.txt"},
      {"abc*.txt", "", "abc*.txt"},
      {"/abs/dir/x*.txt", "/abs/dir/", "x*.txt"},
      {"*.*", "", "*.*"},
  };
  for (const SplitCase& c : cases) {
    SplitPattern split = splitSearchPattern(c.pattern);
    EXPECT_EQ(split.folder, c.folder) << c.pattern;
    EXPECT_EQ(split.namePattern, c.namePattern) << c.pattern;
  }
}

struct TreeCase {
  const char* typedFolder;
  bool isTree;
  const char* base;
  char separator;
};

TEST(Wildcard, OnlyAWholeLastPartOfTwoStarsTypedOnceWalksATree) {
  // Only a typed folder whose last part is exactly "**", with no other "**" anywhere, is a tree.
  // base is what comes before that part. separator is the one before "**", or the one after it
  // when nothing comes before.
  const TreeCase cases[] = {
      {"**/", true, "", '/'},
      {"**\\", true, "", '\\'},
      {"pages/**/", true, "pages/", '/'},
      {"pages\\**\\", true, "pages\\", '\\'},
      {"pages\\**/", true, "pages\\", '\\'},  // the separator before "**" joins the folders shown
      {"/abs/site/**/", true, "/abs/site/", '/'},
      {"", false, "", 0},
      {"pages/", false, "", 0},
      {"a**b/", false, "", 0},
      {"***/", false, "", 0},
      {"*/", false, "", 0},
      {"pages/**/x/", false, "", 0},
      {"a/**/b/**/", false, "", 0},
      {"**/**/", false, "", 0},
  };
  for (const TreeCase& c : cases) {
    std::optional<TreeFolder> tree = treeFolderOf(c.typedFolder);
    ASSERT_EQ(tree.has_value(), c.isTree) << c.typedFolder;
    // For rows that are not trees only has_value is checked; their base and separator fields are
    // never compared.
    if (!tree) continue;
    EXPECT_EQ(tree->base, c.base) << c.typedFolder;
    EXPECT_EQ(tree->separator, c.separator) << c.typedFolder;
  }
}

}  // namespace
}  // namespace vask::platform
