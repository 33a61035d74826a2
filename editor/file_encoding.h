#pragma once
// A file to edit is UTF-8 (or any bytes), or UTF-16 when it starts with a
// UTF-16 byte-order mark, as Notepad's "Unicode" and Windows PowerShell save
// text. A UTF-16 file is edited in its own encoding: its lines are found and
// compared as UTF-16 code units, and what the tool writes into it (the text,
// line ends, the marker) is written as UTF-16 of the file's byte order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/unicode.h"

namespace vask {

enum class FileEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

inline FileEncoding encodingOf(std::string_view start) {
  std::optional<Utf16Order> order = utf16OrderOf(start);
  if (!order) return FileEncoding::Utf8;
  return *order == Utf16Order::LittleEndian ? FileEncoding::Utf16LittleEndian : FileEncoding::Utf16BigEndian;
}

// Why a file that starts with start and is length bytes long cannot be
// edited keeping its encoding, or empty when it can. A UTF-16 file of an odd
// number of bytes has a stray byte somewhere, after which every code unit
// would be read out of step; a UTF-32 mark (FF FE 00 00 begins with the
// UTF-16 one) would have the file taken for UTF-16, or for bytes.
inline std::string_view whyEncodingCannotBeKept(std::string_view start, std::uint64_t length) {
  if (start.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || start.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    return "it starts with a UTF-32 byte-order mark, and only UTF-8 and UTF-16 files are edited";
  if (encodingOf(start) != FileEncoding::Utf8 && length % 2 != 0)
    return "it is not valid UTF-16: it holds an odd number of bytes";
  return {};
}

inline Utf16Order orderOf(FileEncoding encoding) {
  return encoding == FileEncoding::Utf16BigEndian ? Utf16Order::BigEndian : Utf16Order::LittleEndian;
}

// Bytes of one code unit: the steps in which a UTF-16 file is cut.
inline std::size_t unitSize(FileEncoding encoding) { return encoding == FileEncoding::Utf8 ? 1 : 2; }

// The ASCII character c as one code unit of the encoding.
inline bool isUnit(const char* unit, char c, FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::Utf8:
      return unit[0] == c;
    case FileEncoding::Utf16LittleEndian:
      return unit[0] == c && unit[1] == '\0';
    case FileEncoding::Utf16BigEndian:
      return unit[0] == '\0' && unit[1] == c;
  }
  return false;
}

// Where the first line feed at or after from lies (its first byte), or npos;
// from is where a code unit starts, and only a whole unit counts.
inline std::size_t findLineFeed(std::string_view bytes, std::size_t from, FileEncoding encoding) {
  if (encoding == FileEncoding::Utf8) {
    const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
  }
  // The 0x0A byte is the unit's first (little-endian) or second byte.
  const std::size_t lineFeedByte = encoding == FileEncoding::Utf16LittleEndian ? 0 : 1;
  for (std::size_t at = from + lineFeedByte; at < bytes.size();) {
    const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (found == nullptr) return std::string_view::npos;
    std::size_t byte = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    std::size_t unit = byte - lineFeedByte;
    if ((unit - from) % 2 == 0 && unit + 2 <= bytes.size() && isUnit(bytes.data() + unit, '\n', encoding)) return unit;
    at = byte + 1;
  }
  return std::string_view::npos;
}

}  // namespace vask
