#pragma once
// Text converted between charsets by what the system provides (iconv on
// POSIX, the code-page functions on Windows), and the charsets typed text
// comes in. Charsets are named as browsers name them ("windows-1252",
// "Shift_JIS", "UTF-8"), or as the system named its own locale's
// (typedCharset).
#include <cstddef>
#include <string>
#include <string_view>

namespace vask::platform {

enum class ConversionOutcome {
  Done,
  Unsupported,  // the system cannot convert between the two
  Stopped,      // at a character invalid in from, or with no place in to
};

struct Conversion {
  ConversionOutcome outcome = ConversionOutcome::Unsupported;
  std::string text;           // the converted text; when Stopped, up to stoppedAt
  std::size_t stoppedAt = 0;  // Stopped: where that character starts in the input
};

// The whole text from one charset to another, with no replacement character
// and no nearest match: a character that does not convert exactly stops it.
Conversion convertText(std::string_view from, std::string_view to, std::string_view text);

// Where what the user types comes from, and the charset it is in:
// at a terminal, the locale's on POSIX, and UTF-8 from a Windows console
// window, which is read as UTF-16; redirected input, the locale's (on
// Windows the ANSI code page's). "UTF-8" for any UTF-8 locale; empty where
// the locale says nothing (POSIX's C locale, which calls every byte ASCII).
struct TypedCharsets {
  bool atTerminal = false;
  std::string terminal;    // when atTerminal
  std::string redirected;  // the locale's
};
TypedCharsets typedCharsets();

}  // namespace vask::platform
