#pragma once
// Wildcard search patterns: pure string logic, no system calls.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vask::platform {

struct SplitPattern {
  std::string folder;       // as typed, with its trailing separator; empty for the current folder
  std::string namePattern;  // the part after the last separator
  // Further name patterns matched in the same folder ("*.htm" beside "*.html").
  std::vector<std::string> moreNamePatterns;
};

// Whether the name matches the name pattern or one of the further ones.
bool matchesNamePatterns(const SplitPattern& split, std::string_view name);

// Both '/' and '\' count as separators.
SplitPattern splitSearchPattern(std::string_view pattern);

// A typed folder whose last part is exactly "**" ("pages/**/", "**\\"):
// that folder and every folder below it. Only one part may be "**": any
// other use of it ("a**b/", "pages/**/x/", "a/**/b/**/") is a folder name
// like any other.
struct TreeFolder {
  std::string base;  // the folder before "**", as typed, with its separator; empty for the current folder
  char separator;    // joins the folders below when a path is shown: the one typed before "**", else after it
};
std::optional<TreeFolder> treeFolderOf(std::string_view typedFolder);

// '*' matches any run of characters (none included), '?' exactly one; all
// else matches itself, case counting. The whole name must match.
bool matchesWildcard(std::string_view pattern, std::string_view name);
// The same on UTF-16 names, '?' matching one code unit.
bool matchesWildcard(std::wstring_view pattern, std::wstring_view name);

}  // namespace vask::platform
