#pragma once
// UTF-16 as Windows programs save text (Notepad's "Unicode", Windows
// PowerShell's Out-File): told by its byte-order mark, read in pieces of any
// size and turned into UTF-8, the program's own encoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

enum class Utf16Order { LittleEndian, BigEndian };

inline constexpr std::size_t kUtf16MarkLength = 2;

// The byte order a file's first bytes announce with a UTF-16 mark, if any.
inline std::optional<Utf16Order> utf16OrderOf(std::string_view start) {
  if (start.starts_with("\xFF\xFE")) return Utf16Order::LittleEndian;
  if (start.starts_with("\xFE\xFF")) return Utf16Order::BigEndian;
  return std::nullopt;
}

struct Utf16Reader {
  Utf16Order order = Utf16Order::LittleEndian;
  int heldByte = -1;           // the first byte of a code unit split between two pieces
  unsigned highSurrogate = 0;  // the first half of a pair, waiting for its second
  bool invalid = false;        // an unpaired surrogate was met
};

template <typename Put>
void putUtf8(unsigned long point, Put& put) {
  if (point < 0x80) {
    put(static_cast<char>(point));
  } else if (point < 0x800) {
    put(static_cast<char>(0xC0 | (point >> 6)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    put(static_cast<char>(0xE0 | (point >> 12)));
    put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (point >> 18)));
    put(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// Hands put(char) the UTF-8 of every code unit that bytes complete. An
// unpaired surrogate makes the text invalid: nothing more is read from it.
template <typename Put>
void readUtf16(Utf16Reader& reader, std::string_view bytes, Put put) {
  for (char byte : bytes) {
    if (reader.invalid) return;
    if (reader.heldByte < 0) {
      reader.heldByte = static_cast<unsigned char>(byte);
      continue;
    }
    unsigned first = static_cast<unsigned>(reader.heldByte);
    unsigned second = static_cast<unsigned char>(byte);
    reader.heldByte = -1;
    unsigned unit = reader.order == Utf16Order::LittleEndian ? first | (second << 8) : (first << 8) | second;
    bool high = unit >= 0xD800 && unit <= 0xDBFF;
    bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (reader.highSurrogate != 0) {
      if (!low) {
        reader.invalid = true;
        return;
      }
      putUtf8(0x10000 + ((static_cast<unsigned long>(reader.highSurrogate) - 0xD800) << 10) + (unit - 0xDC00), put);
      reader.highSurrogate = 0;
    } else if (high) {
      reader.highSurrogate = unit;
    } else if (low) {
      reader.invalid = true;
      return;
    } else {
      putUtf8(unit, put);
    }
  }
}

// Whether the text read is valid UTF-16 and complete: no unpaired surrogate,
// and no half code unit or half pair left at its end.
inline bool endsWhole(const Utf16Reader& reader) {
  return !reader.invalid && reader.heldByte < 0 && reader.highSurrogate == 0;
}

// The other way: UTF-8 as UTF-16 bytes in the given order, for text written
// into a file in UTF-16. The three-byte forms of surrogates (as the Windows
// build carries unpaired ones in names) give those code units. A byte that is
// no UTF-8 gives U+FFFD, or, when Invalid::NoResult, no result at all: a
// fragment that no UTF-16 text can hold then matches nothing.
enum class Invalid { Replaced, NoResult };
std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, Invalid invalid);

}  // namespace vask
