/*
 * Finds the charset a file's first bytes declare, the way browsers pre-scan a page. declarationIn
 * cuts the bytes to the reach and tries an XML declaration at byte 0 first. If there is none,
 * charsetOfMetaIn walks the markup, skipping comments and other tags, and hands each <meta> to
 * charsetOfMeta. charsetOfMeta reads the tag's attributes one by one through nextAttribute and
 * takes the charset from a charset attribute, or from a content value through charsetInContent.
 * Every label found is resolved through charsetOfLabel, so an unknown label counts as no
 * declaration.
 */
#include "editor/charset_prescan.h"

#include <string>

#include "editor/charset_labels.h"

namespace vask {
namespace {

// HTML's five blank bytes: tab, LF, FF, CR and space.
bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Lowers ASCII only; bytes of 0x80 and above pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// word must already be lower-case, since only text is lowered; the bound check keeps every read
// inside text.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

// First match at or after from, or npos; a from past the end never enters the loop.
std::size_t findNoCase(std::string_view text, std::size_t from, std::string_view word) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at)
    if (startsWithNoCase(text, at, word)) return at;
  return std::string_view::npos;
}

struct Attribute {
  std::string name;
  std::string value;
};

// One attribute of a tag, as browsers read it while they look for the
// charset: names and values lowered, quotes taken off. None at the tag's
// end, or when the bytes run out first.
std::optional<Attribute> nextAttribute(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size() && (isBlank(bytes[at]) || bytes[at] == '/')) ++at;
  if (at >= bytes.size() || bytes[at] == '>') return std::nullopt;
  Attribute attribute;
  for (;; ++at) {
    if (at >= bytes.size()) return std::nullopt;
    char c = bytes[at];
    if (c == '=' && !attribute.name.empty()) {
      ++at;
      break;
    }
    // After blanks, anything but '=' means the name has no value; at is left on the next
    // attribute's first byte, so "charset utf-8" yields "charset" with an empty value, then
    // "utf-8" as a name.
    if (isBlank(c)) {
      while (at < bytes.size() && isBlank(bytes[at])) ++at;
      if (at >= bytes.size()) return std::nullopt;
      if (bytes[at] != '=') return attribute;
      ++at;
      break;
    }
    // at stays on the '/' or '>': the next call skips the '/' or stops at the '>', and a stop at
    // '>' tells charsetOfMeta the tag was complete.
    if (c == '/' || c == '>') return attribute;
    attribute.name += lower(c);
  }
  while (at < bytes.size() && isBlank(bytes[at])) ++at;
  if (at >= bytes.size()) return std::nullopt;
  // A quoted value runs to its matching quote and takes blanks and '>' as value; a quote never
  // closed gives none.
  if (char quote = bytes[at]; quote == '"' || quote == '\'') {
    for (++at; at < bytes.size(); ++at) {
      if (bytes[at] == quote) {
        ++at;
        return attribute;
      }
      attribute.value += lower(bytes[at]);
    }
    return std::nullopt;
  }
  // "a=>" gives an empty value, and at stays on the '>'.
  if (bytes[at] == '>') return attribute;
  for (; at < bytes.size(); ++at) {
    if (isBlank(bytes[at]) || bytes[at] == '>') return attribute;
    attribute.value += lower(bytes[at]);
  }
  return std::nullopt;
}

// The charset named in a Content-Type value ("text/html; charset=koi8-r").
std::optional<std::string_view> charsetInContent(std::string_view content) {
  // Each "charset" is tried in turn; one not followed by '=' is passed over and the search goes on
  // after it.
  for (std::size_t at = 0;;) {
    std::size_t found = findNoCase(content, at, "charset");
    if (found == std::string_view::npos) return std::nullopt;
    // 7 is the length of "charset".
    at = found + 7;
    while (at < content.size() && isBlank(content[at])) ++at;
    if (at >= content.size() || content[at] != '=') continue;
    ++at;
    while (at < content.size() && isBlank(content[at])) ++at;
    if (at >= content.size()) return std::nullopt;
    if (char quote = content[at]; quote == '"' || quote == '\'') {
      std::size_t end = content.find(quote, at + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return charsetOfLabel(content.substr(at + 1, end - at - 1));
    }
    // An unquoted label ends at a blank or ';': "text/html; charset=koi8-r; x" gives "koi8-r".
    std::size_t end = at;
    while (end < content.size() && !isBlank(content[end]) && content[end] != ';') ++end;
    return charsetOfLabel(content.substr(at, end - at));
  }
}

// The attributes of one <meta>, from just after its name; at ends after them.
std::optional<std::string_view> charsetOfMeta(std::string_view bytes, std::size_t& at) {
  // Spaces around each name keep one name from matching inside another; only the first attribute
  // of a name counts.
  std::string seen;  // the names met so far, each between spaces
  bool gotPragma = false;
  // Unset: no charset source was met. true: the charset came from content and needs
  // http-equiv="content-type". false: it came from a charset attribute.
  std::optional<bool> needPragma;
  std::optional<std::string_view> charset;
  while (std::optional<Attribute> attribute = nextAttribute(bytes, at)) {
    const std::string key = " " + attribute->name + " ";
    if (seen.find(key) != std::string::npos) continue;
    seen += key;
    if (attribute->name == "http-equiv") {
      if (attribute->value == "content-type") gotPragma = true;
    } else if (attribute->name == "content") {
      // A charset attribute met earlier keeps precedence over content.
      if (!charset) {
        if (std::optional<std::string_view> found = charsetInContent(attribute->value)) {
          charset = found;
          needPragma = true;
        }
      }
    } else if (attribute->name == "charset") {
      // This overrides an earlier content charset, even when its label is unknown; then charset is
      // empty and the tag yields none.
      charset = charsetOfLabel(attribute->value);
      needPragma = false;
    }
  }
  // A tag cut off by the end of the bytes looked at counts for nothing.
  if (at >= bytes.size()) return std::nullopt;
  // For example, <meta content="text/html; charset=koi8-r"> alone gives none, and with
  // http-equiv="Content-Type" it gives koi8-r's name.
  if (!needPragma || (*needPragma && !gotPragma)) return std::nullopt;
  return charset;
}

// <?xml version="1.0" encoding="windows-1251"?>, at the very start.
std::optional<std::string_view> charsetOfXmlDeclaration(std::string_view head) {
  // Case-sensitive and only at byte 0: a leading blank or mark disqualifies it.
  if (!head.starts_with("<?xml")) return std::nullopt;
  std::size_t end = head.find('>');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view declaration = head.substr(0, end);
  // With '<?xml version="1.0" encoding="windows-1251"?>', this moves past the 8 bytes of
  // "encoding", past '=' and the opening quote, and returns "windows-1251" resolved.
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at += 8;
  while (at < declaration.size() && isBlank(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  while (at < declaration.size() && isBlank(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
  std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return charsetOfLabel(declaration.substr(at + 1, close - at - 1));
}

// The <meta> charset, walking tags and comments as browsers do.
std::optional<std::string_view> charsetOfMetaIn(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Searching from at+2 lets "<!-->" close itself; a comment never closed hides the rest, so the
    // result is none.
    if (bytes.substr(at).starts_with("<!--")) {
      std::size_t end = bytes.find("-->", at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      at = end + 3;
    } else if (startsWithNoCase(bytes, at, "<meta") && at + 5 < bytes.size() &&
               (isBlank(bytes[at + 5]) || bytes[at + 5] == '/')) {
      // "<meta" must be followed by a blank or '/', so "<metadata" is not taken; a <meta> with no
      // usable charset lets the walk go on from its end.
      at += 5;
      if (std::optional<std::string_view> charset = charsetOfMeta(bytes, at)) return charset;
    } else if (bytes[at] == '<' && at + 1 < bytes.size() &&
               (isLetter(bytes[at + 1]) ||
                (bytes[at + 1] == '/' && at + 2 < bytes.size() && isLetter(bytes[at + 2])))) {
      while (at < bytes.size() && !isBlank(bytes[at]) && bytes[at] != '>') ++at;
      // Other tags are read through their attributes, so a '>' or "<meta" inside a quoted value is
      // not taken for markup.
      while (nextAttribute(bytes, at)) {
      }
    } else if (bytes.substr(at).starts_with("<!") || bytes.substr(at).starts_with("</") ||
               bytes.substr(at).starts_with("<?")) {
      // "<!", "<?" and a "</" not followed by a letter are skipped to the next '>'; none when
      // there is no '>'.
      std::size_t end = bytes.find('>', at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      at = end + 1;
    } else {
      ++at;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Declaration> declarationIn(std::string_view head) {
  head = head.substr(0, std::min(head.size(), kDeclarationReach));
  // The XML declaration wins; the file counts as a page only when "<html" appears in head, in any
  // case.
  if (std::optional<std::string_view> charset = charsetOfXmlDeclaration(head))
    return Declaration{*charset, findNoCase(head, 0, "<html") != std::string_view::npos};
  // A <meta> declaration makes the file a page.
  if (std::optional<std::string_view> charset = charsetOfMetaIn(head)) return Declaration{*charset, true};
  return std::nullopt;
}

}  // namespace vask
