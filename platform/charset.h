#pragma once
// Text converted between charsets, and the charsets typed text comes in.
// Charsets are named as browsers name them ("windows-1252", "Shift_JIS",
// "UTF-8"), or as the system named its own locale's (typedCharsets). Between
// UTF-8 and a charset the Encoding Standard defines, spelled as browsers name
// it, the conversion is the standard's own, from its tables, alike on every
// system (web_charset.h); any other (a locale's, an ANSI code page named
// "cpN") is the system's: iconv on POSIX, the code-page functions on Windows.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vask::platform {

enum class ConversionOutcome {
  Done,
  Unsupported,  // neither the tables nor the system convert between the two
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

// A conversion of text that comes in pieces of any size, written into the
// caller's buffer, so that a line of any length is converted in the memory of
// one piece. Opened once for many pieces; a piece that ends inside a
// character leaves it for the next piece to complete.
enum class PieceOutcome {
  Done,        // the whole piece is converted
  OutputFull,  // the buffer was filled first: the rest waits for another call
  Invalid,     // at read: a sequence invalid in from, or a character with no place in to
  Incomplete,  // at read: the piece ends inside a character
};
struct PieceConversion {
  PieceOutcome outcome = PieceOutcome::Done;
  std::size_t read = 0;           // of the piece, converted
  std::size_t written = 0;        // into the buffer
  std::size_t invalidLength = 1;  // Invalid: the bytes at read that the error takes
};

class PieceConverter {
 public:
  PieceConverter();
  ~PieceConverter();
  PieceConverter(const PieceConverter&) = delete;
  PieceConverter& operator=(const PieceConverter&) = delete;

  // False when neither the tables nor the system convert between the two
  // (nothing is open then).
  bool open(std::string_view from, std::string_view to);
  bool isOpen() const { return state_ != nullptr; }
  // As much of piece as out has room for; out holds at least kLeastRoom bytes.
  static constexpr std::size_t kLeastRoom = 64;
  PieceConversion convert(std::string_view piece, std::span<char> out);

  struct State;  // in charset.cpp

 private:
  std::unique_ptr<State> state_;
};

// The charset of what vask writes to standard output, at a terminal or not:
// the locale's on POSIX, or UTF-8 where the locale says nothing (the C
// locale); UTF-8 on Windows, which a console window shows whatever its code
// page and which a UTF-16 file's preview has always been written in.
std::string outputCharset();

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

// A name typed on standard input (a folder, a file to read, a chain's name),
// as the system's calls take names: on POSIX its bytes, which are the name;
// on Windows UTF-8, so that from redirected input a name that is not valid
// UTF-8 is taken in the ANSI code page, as the typed text is. Left as typed
// where it does not convert: the system then finds no such file.
std::string typedName(std::string_view typed);

}  // namespace vask::platform
