#include "platform/gitignore.h"

namespace vask::platform {
namespace {

unsigned char folded(unsigned char c, bool foldCase) {
  return foldCase && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Spaces at the end go, but for one escaped by '\': "a\ " keeps its space,
// and so does a line ending in a lone '\' (which then never matches).
std::string_view withoutTrailingSpaces(std::string_view line) {
  std::size_t keep = line.size();
  bool inSpaces = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!inSpaces) keep = i;
      inSpaces = true;
    } else if (line[i] == '\\') {
      if (++i == line.size()) return line;
      inSpaces = false;
    } else {
      inSpaces = false;
    }
  }
  return inSpaces ? line.substr(0, keep) : line;
}

bool isSpecial(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

bool sameBytes(std::string_view a, std::string_view b, bool foldCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (folded(static_cast<unsigned char>(a[i]), foldCase) != folded(static_cast<unsigned char>(b[i]), foldCase))
      return false;
  return true;
}

// The outcomes of a match as git's wildmatch has them: besides a plain
// failure, one that no other place of a '*' before can mend (the path ran
// out), and one that only a "**" before can (a '*' met a '/'). They keep a
// pattern of many stars from trying every way to place them.
enum class Wild { Match, NoMatch, AbortAll, AbortToStarStar };

struct Matcher {
  std::string_view pattern;
  std::string_view path;
  bool foldCase;
  int depth = 0;
};

// Deeper than any pattern a person writes: the stack a match uses stays
// bounded whatever a .gitignore holds.
constexpr int kMostNestedStars = 2048;

bool inClass(std::string_view name, unsigned char c, bool foldCase) {
  bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
  bool graph = c > ' ' && c < 0x7f;
  if (name == "alnum") return upper || lower || digit;
  if (name == "alpha") return upper || lower;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < ' ' || c == 0x7f;
  if (name == "digit") return digit;
  if (name == "graph") return graph;
  if (name == "lower") return lower;
  if (name == "print") return graph || c == ' ';
  if (name == "punct") return graph && !upper && !lower && !digit;
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "upper") return upper || (foldCase && lower);
  return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');  // xdigit, the one name left
}

bool knownClass(std::string_view name) {
  for (std::string_view known :
       {"alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print", "punct", "space", "upper", "xdigit"})
    if (name == known) return true;
  return false;
}

// A "[...]" at p, against the path's character c (folded): the index of its
// closing ']' when c is in the set, npos when not; AbortAll in *aborted when
// the set never closes or names no class git knows.
std::size_t matchSet(const Matcher& m, std::size_t p, unsigned char c, bool& matched, bool& aborted) {
  const std::string_view pattern = m.pattern;
  auto at = [&pattern](std::size_t i) -> unsigned char {
    return i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : 0;
  };
  unsigned char pc = at(++p);
  if (pc == '^') pc = '!';
  bool negated = pc == '!';
  if (negated) pc = at(++p);
  unsigned char previous = 0;
  matched = false;
  aborted = true;
  do {
    if (p >= pattern.size()) return p;
    if (pc == '\\') {
      if (++p >= pattern.size()) return p;
      pc = at(p);
      if (c == folded(pc, m.foldCase)) matched = true;
    } else if (pc == '-' && previous != 0 && p + 1 < pattern.size() && pattern[p + 1] != ']') {
      pc = at(++p);
      if (pc == '\\' && ++p >= pattern.size()) return p;
      pc = at(p);
      if (c >= previous && c <= pc) matched = true;
      if (m.foldCase && c >= 'a' && c <= 'z') {
        auto upper = static_cast<unsigned char>(c - 'a' + 'A');
        if (upper >= previous && upper <= pc) matched = true;
      }
      pc = 0;  // a range is no start of the next one
    } else if (pc == '[' && at(p + 1) == ':') {
      std::size_t start = p + 2, end = start;
      while (end < pattern.size() && pattern[end] != ']') ++end;
      if (end >= pattern.size()) return end;
      if (end == start || pattern[end - 1] != ':') {
        // No ":]": the '[' is a character of the set like any other.
        if (c == '[') matched = true;
      } else {
        std::string_view name = pattern.substr(start, end - 1 - start);
        if (!knownClass(name)) return end;
        if (inClass(name, c, m.foldCase)) matched = true;
        p = end;
        pc = 0;
      }
    } else if (c == folded(pc, m.foldCase)) {
      matched = true;
    }
    previous = pc;
    pc = at(++p);
  } while (pc != ']' || p >= pattern.size());
  aborted = false;
  matched = matched != negated && c != '/';
  return p;
}

Wild matchFrom(Matcher& m, std::size_t p, std::size_t t);

// The stars starting at p, the path at t.
Wild matchStars(Matcher& m, std::size_t p, std::size_t t) {
  const std::string_view pattern = m.pattern, path = m.path;
  std::size_t first = p;
  while (p < pattern.size() && pattern[p] == '*') ++p;  // p: after the stars
  bool crossesFolders = false;                          // "**" as a whole part
  if (p - first >= 2) {
    bool startsPart = first == 0 || pattern[first - 1] == '/';
    bool endsPart = p == pattern.size() || pattern[p] == '/' ||
                    (pattern[p] == '\\' && p + 1 < pattern.size() && pattern[p + 1] == '/');
    crossesFolders = startsPart && endsPart;
    // "a/**/b" takes "a/b" too: the "**/" matches no folder at all.
    if (crossesFolders && p < pattern.size() && pattern[p] == '/' && matchFrom(m, p + 1, t) == Wild::Match)
      return Wild::Match;
  }
  if (p == pattern.size()) {
    if (!crossesFolders && path.find('/', t) != std::string_view::npos) return Wild::NoMatch;
    return Wild::Match;
  }
  if (!crossesFolders && pattern[p] == '/') {
    // '*' then '/': the rest of this part, up to its '/'.
    std::size_t slash = path.find('/', t);
    if (slash == std::string_view::npos) return Wild::NoMatch;
    return matchFrom(m, p + 1, slash + 1);
  }
  const bool literalNext = !isSpecial(pattern[p]);
  const unsigned char next = folded(static_cast<unsigned char>(pattern[p]), m.foldCase);
  for (; t < path.size(); ++t) {
    if (literalNext && folded(static_cast<unsigned char>(path[t]), m.foldCase) != next) {
      // No match starts here: only a '/' says more, as below.
      if (!crossesFolders && path[t] == '/') return Wild::AbortToStarStar;
      continue;
    }
    Wild rest = matchFrom(m, p, t);
    if (rest != Wild::NoMatch) {
      if (!crossesFolders || rest != Wild::AbortToStarStar) return rest;
    } else if (!crossesFolders && path[t] == '/') {
      return Wild::AbortToStarStar;
    }
  }
  return Wild::AbortAll;
}

Wild matchFrom(Matcher& m, std::size_t p, std::size_t t) {
  const std::string_view pattern = m.pattern, path = m.path;
  for (; p < pattern.size(); ++p, ++t) {
    auto pc = static_cast<unsigned char>(pattern[p]);
    if (t == path.size() && pc != '*') return Wild::AbortAll;
    unsigned char c = t < path.size() ? folded(static_cast<unsigned char>(path[t]), m.foldCase) : 0;
    switch (pc) {
      case '*': {
        if (m.depth == kMostNestedStars) return Wild::AbortAll;
        ++m.depth;
        Wild stars = matchStars(m, p, t);
        --m.depth;
        return stars;
      }
      case '?':
        if (c == '/') return Wild::NoMatch;
        break;
      case '[': {
        bool matched = false, aborted = false;
        p = matchSet(m, p, c, matched, aborted);
        if (aborted) return Wild::AbortAll;
        if (!matched) return Wild::NoMatch;
        break;
      }
      case '\\':
        // A '\' that ends the pattern matches nothing.
        if (++p == pattern.size()) return Wild::NoMatch;
        pc = static_cast<unsigned char>(pattern[p]);
        [[fallthrough]];
      default:
        if (c != folded(pc, m.foldCase)) return Wild::NoMatch;
        break;
    }
  }
  return t == path.size() ? Wild::Match : Wild::NoMatch;
}

}  // namespace

void readIgnoreRules(std::string_view content, IgnoreRules& rules) {
  rules.text.clear();
  rules.patterns.clear();
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));  // git reads each line as a C string
    if (line.empty() || line.front() == '#') continue;
    line = withoutTrailingSpaces(line);
    IgnorePattern pattern;
    if (!line.empty() && line.front() == '!') {
      pattern.takesBack = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      pattern.foldersOnly = true;
      line.remove_suffix(1);
    }
    pattern.anyDepth = line.find('/') == std::string_view::npos;
    if (!pattern.anyDepth && line.front() == '/') line.remove_prefix(1);
    if (line.empty()) continue;
    std::size_t literal = 0;
    while (literal < line.size() && !isSpecial(line[literal])) ++literal;
    pattern.literalLength = static_cast<std::uint32_t>(literal);
    pattern.literalEnding = pattern.anyDepth && literal == 0 && line.front() == '*' && line.size() > 1;
    for (std::size_t i = 1; pattern.literalEnding && i < line.size(); ++i)
      if (isSpecial(line[i])) pattern.literalEnding = false;
    pattern.start = static_cast<std::uint32_t>(rules.text.size());
    pattern.length = static_cast<std::uint32_t>(line.size());
    rules.text += line;
    rules.patterns.push_back(pattern);
  }
}

IgnoreVerdict judgeByIgnoreRules(const IgnoreRules& rules, std::string_view path, bool isFolder, bool foldCase) {
  std::string_view name = path.substr(path.rfind('/') + 1);  // npos + 1 is 0
  for (std::size_t i = rules.patterns.size(); i-- > 0;) {
    const IgnorePattern& pattern = rules.patterns[i];
    if (pattern.foldersOnly && !isFolder) continue;
    std::string_view text = std::string_view(rules.text).substr(pattern.start, pattern.length);
    std::string_view subject = pattern.anyDepth ? name : path;
    bool matches = false;
    if (pattern.literalLength == pattern.length) {
      matches = sameBytes(text, subject, foldCase);
    } else if (pattern.literalEnding) {
      matches = subject.size() >= text.size() - 1 &&
                sameBytes(text.substr(1), subject.substr(subject.size() - (text.size() - 1)), foldCase);
    } else {
      // The rest is matched as a pattern of its own, as git matches it: so
      // "a**/b" takes "ab", its "**" then starting the pattern.
      std::size_t literal = pattern.literalLength;
      matches = subject.size() >= literal && sameBytes(text.substr(0, literal), subject.substr(0, literal), foldCase) &&
                matchesIgnorePattern(text.substr(literal), subject.substr(literal), foldCase);
    }
    if (matches) return pattern.takesBack ? IgnoreVerdict::TakenBack : IgnoreVerdict::LeftOut;
  }
  return IgnoreVerdict::NoRule;
}

bool matchesIgnorePattern(std::string_view pattern, std::string_view path, bool foldCase) {
  Matcher m{pattern, path, foldCase};
  return matchFrom(m, 0, 0) == Wild::Match;
}

}  // namespace vask::platform
