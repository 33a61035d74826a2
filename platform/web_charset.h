#pragma once
// The charsets of web pages as the Encoding Standard defines them, from its
// own indexes (web_charset_tables.h): the bytes its encoders write for a
// character and what its decoders read from bytes, the same on every system
// and the same as browsers. Pure logic, no system call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vask::platform {

enum class WebCharsetKind : std::uint8_t { SingleByte, ShiftJis, EucJp, EucKr, Big5, Gbk, Gb18030 };

struct WebCharset {
  WebCharsetKind kind = WebCharsetKind::SingleByte;
  std::uint8_t table = 0;  // SingleByte: which of tables::kSingleByte
};

// The charset by the name browsers give it ("windows-1252", "Shift_JIS",
// "gb18030", as charset_labels names them), spelled exactly so; UTF-8 and
// the names of a system's locales that are spelled otherwise are none.
std::optional<WebCharset> webCharsetNamed(std::string_view name);

// The bytes of one code point, at most four, into out; 0 when the charset
// has no place for it.
inline constexpr std::size_t kMostWebBytes = 4;
std::size_t encodeInWebCharset(WebCharset charset, unsigned long point, char (&out)[kMostWebBytes]);

// What the bytes at the start of a piece decode to: one character (two code
// points for the four Big5 sequences that stand for a letter and an accent),
// an error that takes length bytes, or a character that the end of the
// piece cuts.
enum class WebDecodedKind : std::uint8_t { Character, Invalid, Incomplete };
struct WebDecoded {
  WebDecodedKind kind = WebDecodedKind::Invalid;
  std::uint8_t length = 1;  // bytes taken; Incomplete: none
  std::uint8_t count = 0;   // Character: code points
  unsigned long points[2] = {};
};
WebDecoded decodeFromWebCharset(WebCharset charset, std::string_view bytes);

}  // namespace vask::platform
