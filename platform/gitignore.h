#pragma once
// The rules of a .gitignore, read and matched as git reads and matches them:
// pure string logic, no system calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vask::platform {

// One line of a .gitignore that git takes as a pattern.
struct IgnorePattern {
  std::uint32_t start = 0;  // its text in IgnoreRules::text: no '!', no trailing '/', no leading '/'
  std::uint32_t length = 0;
  bool takesBack = false;    // '!': a name the rules before it left out is taken back
  bool foldersOnly = false;  // a trailing '/'
  bool anyDepth = false;     // no other '/': the name is matched, at any depth below the file's folder
  // How it may be matched without the whole of wildmatch, as git does: the
  // bytes before its first '*', '?', '[' or '\' are compared as they are,
  // and a pattern that is '*' and such bytes ("*.log") is only an ending.
  std::uint32_t literalLength = 0;
  bool literalEnding = false;
};

// The patterns of one .gitignore in the order of its lines: the last one
// that matches decides. One string holds all their text, so that a file of
// any number of lines costs two allocations.
struct IgnoreRules {
  std::string text;
  std::vector<IgnorePattern> patterns;
};

// The rules of a .gitignore's content, put in place of rules' own (their
// memory reused): a UTF-8 byte-order mark at the start is passed over; each
// line ends at LF, a CR before it dropped; blank lines and lines starting
// with '#' say nothing; trailing spaces go unless escaped with '\'; "\#" and
// "\!" start a pattern with those characters. A line git never matches with
// (an empty pattern, a lone '!' or '/') is left out.
void readIgnoreRules(std::string_view content, IgnoreRules& rules);

enum class IgnoreVerdict { NoRule, LeftOut, TakenBack };

// What the rules say of an entry of a folder at or below theirs: path is its
// path below their folder, parts joined by '/', with no '/' at either end.
// foldCase: ASCII letters match whatever their case (git's core.ignorecase).
IgnoreVerdict judgeByIgnoreRules(const IgnoreRules& rules, std::string_view path, bool isFolder, bool foldCase);

// git's wildmatch of a path (WM_PATHNAME): '*' and '?' match anything but
// '/', "[...]" one character of a set ("[a-z]", "[!0-9]", "[^x]",
// "[[:alpha:]]"), '\' escapes the character after it; "**" as a whole part
// ("**/x", "x/**", "a/**/b") matches any number of parts, elsewhere it is
// '*'. A '[' that is never closed matches nothing.
bool matchesIgnorePattern(std::string_view pattern, std::string_view path, bool foldCase);

}  // namespace vask::platform
