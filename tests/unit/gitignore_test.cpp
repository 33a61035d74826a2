// The patterns of a .gitignore as git reads and matches them: git 2.39's
// check-ignore says the same of every row. (The rows of the bare match take
// the whole path as it is, where a .gitignore would also judge "d/e/a.txt"
// by its folder "d/e" and "*.txt" by the name alone.)
#include "platform/gitignore.h"

#include <gtest/gtest.h>

#include <string>

namespace vask::platform {
namespace {

struct PatternCase {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(Gitignore, MatchesPathsAsWildmatchDoes) {
  const PatternCase cases[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "a.txtx", false},
      {"*.txt", "a.txt", true},
      {"*.txt", "d/a.txt", false},  // '*' stops at '/'
      {"d/*", "d/a.txt", true},
      {"d/*", "d/e/a.txt", false},
      {"d/*/a.txt", "d/e/a.txt", true},
      {"d/*/a.txt", "d/a.txt", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},  // nor does '?'
      {"a?c", "ac", false},
      {"**/a", "a", true},  // a leading "**/": any folders, none included
      {"**/a", "x/y/a", true},
      {"**/a", "xa", false},
      {"d/**", "d/x", true},  // a trailing "/**": everything inside
      {"d/**", "d/x/y", true},
      {"d/**", "d", false},
      {"a/**/b", "a/b", true},  // "/**/" in the middle: zero or more folders
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a**b", "axb", true},  // not a whole part: a plain '*'
      {"a**b", "a/b", false},
      {"a/***/b", "a/x/y/b", true},  // three stars as a whole part: as two
      {"**", "x/y", true},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false},
      {"[^a]", "b", true},
      {"[]a]", "]", true},  // ']' first is one of the set
      {"[a-]", "-", true},
      {"[/]", "/", false},  // nor does a set match '/'
      {"[[:digit:]]x", "7x", true},
      {"[[:digit:]]x", "ax", false},
      {"[[:alpha:][:digit:]]", "q", true},
      {"[[:bogus:]]", "b", false},  // a class git does not know: nothing
      {"[a", "[a", false},          // a '[' never closed: nothing
      {"[a", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\[a]", "[a]", true},
      {"a\\", "a", false},  // a '\' at the end: nothing
      {"A.txt", "a.txt", false},
      {"*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no runaway
      {"**/**/**/**/**/**/x", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w", false},
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(matchesIgnorePattern(c.pattern, c.path, false), c.matches) << c.pattern << " vs " << c.path;
}

TEST(Gitignore, FoldsAsciiCaseWhenAsked) {
  const PatternCase cases[] = {
      {"A.TXT", "a.txt", true}, {"*.Txt", "B.tXT", true},   {"[A-C]", "b", true},
      {"[a-c]", "B", true},     {"[[:upper:]]", "q", true}, {"\u00c4", "\u00e4", false},  // ASCII only, as git
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(matchesIgnorePattern(c.pattern, c.path, true), c.matches) << c.pattern << " vs " << c.path;
}

struct RulesCase {
  std::string content;  // of the .gitignore
  const char* path;     // below its folder
  bool folder;
  IgnoreVerdict verdict;
};

constexpr IgnoreVerdict kNone = IgnoreVerdict::NoRule;
constexpr IgnoreVerdict kOut = IgnoreVerdict::LeftOut;
constexpr IgnoreVerdict kBack = IgnoreVerdict::TakenBack;

TEST(Gitignore, ReadsLinesAsGitDoes) {
  const RulesCase cases[] = {
      {"a.txt\n", "a.txt", false, kOut},
      {"a.txt\n", "d/e/a.txt", false, kOut},  // no '/': the name, at any depth
      {"/a.txt\n", "a.txt", false, kOut},     // a leading '/' anchors it
      {"/a.txt\n", "d/a.txt", false, kNone},
      {"d/a.txt\n", "d/a.txt", false, kOut},  // so does one in the middle
      {"d/a.txt\n", "x/d/a.txt", false, kNone},
      {"build/\n", "build", true, kOut},  // a trailing '/': folders only
      {"build/\n", "build", false, kNone},
      {"build/\n", "x/build", true, kOut},  // and still at any depth
      {"d/build/\n", "x/d/build", true, kNone},
      {"*.txt\n!keep.txt\n", "keep.txt", false, kBack},  // the last match decides
      {"!keep.txt\n*.txt\n", "keep.txt", false, kOut},
      {"*.txt\n!keep.txt\n", "other", false, kNone},
      {"\\!x\n", "!x", false, kOut},  // escapes at the start
      {"\\#x\n", "#x", false, kOut},
      {"#x\n", "#x", false, kNone},  // a comment
      {" #x\n", " #x", false, kOut},
      {"\n\n   \na\n", "a", false, kOut},  // blank lines
      {"a   \n", "a", false, kOut},        // trailing spaces go
      {"a\\ \n", "a ", false, kOut},       // but an escaped one
      {"a\\  \n", "a ", false, kOut},
      {"a\\ \n", "a", false, kNone},
      {"a\t\n", "a\t", false, kOut},     // a tab is kept
      {"a\r\nb\r\n", "a", false, kOut},  // CR LF
      {"a\r\nb\r\n", "b", false, kOut},
      {"a\r\r\n", "a\r", false, kOut},  // one CR only
      {"no-final-line-end", "no-final-line-end", false, kOut},
      {"\xEF\xBB\xBF"
       "a\n",
       "a", false, kOut},  // a byte-order mark at the start
      {"x\n\xEF\xBB\xBF"
       "a\n",
       "a", false, kNone},
      {std::string("a\0b\n", 4), "a", false, kOut},  // a line read up to a NUL
      {"!\n/\n!/\n", "x", true, kNone},              // lines that match nothing
      {"a\\\n", "a", false, kNone},
      {"a\\\n", "a\\", false, kNone},
      {"x/**\n!x/keep\n", "x/keep", false, kBack},
      {"**/tmp/\n", "a/b/tmp", true, kOut},
      {"a**/b\n", "ab", false, kOut},  // git matches what follows "a" as a pattern of its own
      {"a**/b\n", "axb", false, kNone},
  };
  IgnoreRules rules;
  for (const RulesCase& c : cases) {
    readIgnoreRules(c.content, rules);
    EXPECT_EQ(judgeByIgnoreRules(rules, c.path, c.folder, false), c.verdict) << c.content << " on " << c.path;
  }
}

// One string and one list, whatever the number of lines; read again, the
// rules of the file before are gone.
TEST(Gitignore, ReadingAgainReplacesTheRules) {
  IgnoreRules rules;
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "name" + std::to_string(i) + "\n";
  readIgnoreRules(many, rules);
  EXPECT_EQ(rules.patterns.size(), 10000u);
  EXPECT_EQ(judgeByIgnoreRules(rules, "name9999", false, false), kOut);
  readIgnoreRules("other\n", rules);
  EXPECT_EQ(rules.patterns.size(), 1u);
  EXPECT_EQ(judgeByIgnoreRules(rules, "name9999", false, false), kNone);
}

}  // namespace
}  // namespace vask::platform
