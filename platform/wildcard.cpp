/*
 * Splits a typed search pattern into a folder and a name. Tells a folder ending in one "**" part,
 * meaning that folder and every folder below it, apart from a plain folder. Matches names against
 * '*' and '?' patterns, on both narrow and wide strings.
 */
#include "platform/wildcard.h"

namespace vask::platform {

SplitPattern splitSearchPattern(std::string_view pattern) {
  // The cut falls after the last '/' or '\', and that separator stays with the folder. With no
  // separator, the whole pattern is the name. For example, "a/b\*.txt" gives "a/b\" and "*.txt".
  std::size_t cut = pattern.find_last_of("/\\");
  if (cut == std::string_view::npos) return {std::string(), std::string(pattern), {}};
  return {std::string(pattern.substr(0, cut + 1)), std::string(pattern.substr(cut + 1)), {}};
}

bool matchesNamePatterns(const SplitPattern& split, std::string_view name) {
  if (matchesWildcard(split.namePattern, name)) return true;
  for (const std::string& pattern : split.moreNamePatterns)
    if (matchesWildcard(pattern, name)) return true;
  return false;
}

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::optional<TreeFolder> treeFolderOf(std::string_view typedFolder) {
  // Every part between separators, the last one ending the folder.
  std::size_t parts = 0, stars = 0, lastStart = 0;
  bool lastIsStars = false;
  // Each part runs up to the next separator, and start then jumps past it. A trailing separator
  // ends the loop without an empty last part, while two separators in a row make an empty part.
  for (std::size_t start = 0; start < typedFolder.size();) {
    std::size_t end = start;
    while (end < typedFolder.size() && !isSeparator(typedFolder[end])) ++end;
    bool stars2 = typedFolder.substr(start, end - start) == "**";
    stars += stars2 ? 1 : 0;
    ++parts;
    lastStart = start;
    lastIsStars = stars2 && end + 1 == typedFolder.size();
    start = end + 1;
  }
  if (parts == 0 || stars != 1 || !lastIsStars) return std::nullopt;
  TreeFolder tree{std::string(typedFolder.substr(0, lastStart)), typedFolder.back()};
  if (!tree.base.empty()) tree.separator = tree.base.back();
  return tree;
}

namespace {

template <typename Char>
bool matchesWildcardOf(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name) {
  // Greedy matching with one backtrack point, the last '*' seen: linear in
  // practice and never exponential.
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::basic_string_view<Char>::npos, nameAtStar = 0;
  while (n < name.size()) {
    // A literal character or '?' moves both positions on. A '*' only records a backtrack point. On
    // a mismatch after a '*', that star takes one more name character and matching resumes just
    // after it.
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]) && pattern[p] != '*') {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      nameAtStar = n;
    } else if (starAt != std::basic_string_view<Char>::npos) {
      p = starAt + 1;
      n = ++nameAtStar;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) { return matchesWildcardOf(pattern, name); }

bool matchesWildcard(std::wstring_view pattern, std::wstring_view name) { return matchesWildcardOf(pattern, name); }

}  // namespace vask::platform
