#include "editor/charset_prescan.h"

#include <string>

namespace vask {
namespace {

struct Label {
  std::string_view label;
  std::string_view charset;
};

// The labels browsers accept for the charsets this tool converts to, each
// with the charset it names; the replacement charsets and ISO-2022-JP, whose
// shifts a line-by-line edit cannot keep, are left out (their pages stay
// unknown, edited byte for byte).
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"cn-big5", "Big5"},
    {"csbig5", "Big5"},
    {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csshiftjis", "Shift_JIS"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"},
    {"csksc56011987", "EUC-KR"},
    {"euc-kr", "EUC-KR"},
    {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"windows-949", "EUC-KR"},
    // A page read this far as ASCII is not UTF-16, whatever it says: browsers
    // take it for UTF-8. x-user-defined they read as windows-1252.
    {"csunicode", "UTF-8"},
    {"iso-10646-ucs-2", "UTF-8"},
    {"ucs-2", "UTF-8"},
    {"unicode", "UTF-8"},
    {"unicodefeff", "UTF-8"},
    {"unicodefffe", "UTF-8"},
    {"utf-16", "UTF-8"},
    {"utf-16be", "UTF-8"},
    {"utf-16le", "UTF-8"},
    {"x-user-defined", "windows-1252"},
};

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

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
    if (isBlank(c)) {
      while (at < bytes.size() && isBlank(bytes[at])) ++at;
      if (at >= bytes.size()) return std::nullopt;
      if (bytes[at] != '=') return attribute;
      ++at;
      break;
    }
    if (c == '/' || c == '>') return attribute;
    attribute.name += lower(c);
  }
  while (at < bytes.size() && isBlank(bytes[at])) ++at;
  if (at >= bytes.size()) return std::nullopt;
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
  if (bytes[at] == '>') return attribute;
  for (; at < bytes.size(); ++at) {
    if (isBlank(bytes[at]) || bytes[at] == '>') return attribute;
    attribute.value += lower(bytes[at]);
  }
  return std::nullopt;
}

// The charset named in a Content-Type value ("text/html; charset=koi8-r").
std::optional<std::string_view> charsetInContent(std::string_view content) {
  for (std::size_t at = 0;;) {
    std::size_t found = findNoCase(content, at, "charset");
    if (found == std::string_view::npos) return std::nullopt;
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
    std::size_t end = at;
    while (end < content.size() && !isBlank(content[end]) && content[end] != ';') ++end;
    return charsetOfLabel(content.substr(at, end - at));
  }
}

// The attributes of one <meta>, from just after its name; at ends after them.
std::optional<std::string_view> charsetOfMeta(std::string_view bytes, std::size_t& at) {
  std::string seen;  // the names met so far, each between spaces
  bool gotPragma = false;
  std::optional<bool> needPragma;
  std::optional<std::string_view> charset;
  while (std::optional<Attribute> attribute = nextAttribute(bytes, at)) {
    const std::string key = " " + attribute->name + " ";
    if (seen.find(key) != std::string::npos) continue;
    seen += key;
    if (attribute->name == "http-equiv") {
      if (attribute->value == "content-type") gotPragma = true;
    } else if (attribute->name == "content") {
      if (!charset) {
        if (std::optional<std::string_view> found = charsetInContent(attribute->value)) {
          charset = found;
          needPragma = true;
        }
      }
    } else if (attribute->name == "charset") {
      charset = charsetOfLabel(attribute->value);
      needPragma = false;
    }
  }
  // A tag cut off by the end of the bytes looked at counts for nothing.
  if (at >= bytes.size()) return std::nullopt;
  if (!needPragma || (*needPragma && !gotPragma)) return std::nullopt;
  return charset;
}

// <?xml version="1.0" encoding="windows-1251"?>, at the very start.
std::optional<std::string_view> charsetOfXmlDeclaration(std::string_view head) {
  if (!head.starts_with("<?xml")) return std::nullopt;
  std::size_t end = head.find('>');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view declaration = head.substr(0, end);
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
    if (bytes.substr(at).starts_with("<!--")) {
      std::size_t end = bytes.find("-->", at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      at = end + 3;
    } else if (startsWithNoCase(bytes, at, "<meta") && at + 5 < bytes.size() &&
               (isBlank(bytes[at + 5]) || bytes[at + 5] == '/')) {
      at += 5;
      if (std::optional<std::string_view> charset = charsetOfMeta(bytes, at)) return charset;
    } else if (bytes[at] == '<' && at + 1 < bytes.size() &&
               (isLetter(bytes[at + 1]) ||
                (bytes[at + 1] == '/' && at + 2 < bytes.size() && isLetter(bytes[at + 2])))) {
      while (at < bytes.size() && !isBlank(bytes[at]) && bytes[at] != '>') ++at;
      while (nextAttribute(bytes, at)) {
      }
    } else if (bytes.substr(at).starts_with("<!") || bytes.substr(at).starts_with("</") ||
               bytes.substr(at).starts_with("<?")) {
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

std::optional<std::string_view> charsetOfLabel(std::string_view label) {
  while (!label.empty() && isBlank(label.front())) label.remove_prefix(1);
  while (!label.empty() && isBlank(label.back())) label.remove_suffix(1);
  for (const Label& known : kLabels) {
    if (known.label.size() != label.size()) continue;
    if (startsWithNoCase(label, 0, known.label)) return known.charset;
  }
  return std::nullopt;
}

std::optional<Declaration> declarationIn(std::string_view head) {
  head = head.substr(0, std::min(head.size(), kDeclarationReach));
  if (std::optional<std::string_view> charset = charsetOfXmlDeclaration(head))
    return Declaration{*charset, findNoCase(head, 0, "<html") != std::string_view::npos};
  if (std::optional<std::string_view> charset = charsetOfMetaIn(head)) return Declaration{*charset, true};
  return std::nullopt;
}

}  // namespace vask
