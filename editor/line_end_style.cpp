/*
 * Learns how a file ends its lines from the first line feed at or after an offset, in UTF-8 or in
 * UTF-16 code units, and a file with none counts as CRLF. It also reads a file's encoding from its
 * first bytes, gives a line end as the bytes of an encoding, and renders the text to insert once
 * in both line-end styles, as UTF-8 and in both UTF-16 byte orders.
 */
#include "editor/line_end_style.h"

#include <cstring>

namespace vask {

std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset, char previousByte) {
  constexpr std::size_t kChunk = 64 * 1024;
  // The chunk is static, so every call of this overload reads into the same buffer.
  static char chunk[kChunk];
  return findLineEndStyle(file, offset, previousByte, chunk);
}

namespace {

// A UTF-16 file is read in whole code units, so that none is split between
// two reads.
std::optional<LineEndStyle> findUtf16LineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                                  std::span<char> buffer, FileEncoding encoding) {
  char* chunk = buffer.data();
  // Rounded down to whole code units: a 65535-byte buffer reads 65534 bytes at a time, so no read
  // ends inside a unit.
  const std::size_t size = buffer.size() & ~std::size_t{1};
  char previous[2] = {};
  for (;;) {
    std::int64_t got = platform::readFullyAt(file, chunk, size, offset);
    if (got < 0) return std::nullopt;
    std::string_view read(chunk, static_cast<std::size_t>(got));
    std::size_t at = findLineFeed(read, 0, encoding);
    if (at != std::string_view::npos) {
      // A line feed first in the chunk takes the last unit of the previous read; on the first read
      // that is two zero bytes, which are no carriage return.
      const char* before = at >= 2 ? chunk + at - 2 : previous;
      return isUnit(before, '\r', encoding) ? LineEndStyle::CarriageReturnLineFeed : LineEndStyle::LineFeed;
    }
    // A short read means the end was reached with no line feed, the same default as the UTF-8
    // path.
    if (read.size() < size) return LineEndStyle::CarriageReturnLineFeed;
    previous[0] = chunk[size - 2];
    previous[1] = chunk[size - 1];
    offset += size;
  }
}

std::string utf16Text(std::string_view utf8, Utf16Order order) {
  // Invalid UTF-8 is replaced rather than refused; a failed conversion gives an empty string.
  return utf16Of(utf8, order, Invalid::Replaced).value_or(std::string());
}

}  // namespace

std::string_view lineEnd(LineEndStyle style, FileEncoding encoding) {
  // Rows by byte order (little-endian first), columns by style (line feed first), built once on
  // the first call.
  static const std::string kUtf16[2][2] = {
      {utf16Text("\n", Utf16Order::LittleEndian), utf16Text("\r\n", Utf16Order::LittleEndian)},
      {utf16Text("\n", Utf16Order::BigEndian), utf16Text("\r\n", Utf16Order::BigEndian)}};
  if (encoding == FileEncoding::Utf8) return lineEnd(style);
  return kUtf16[encoding == FileEncoding::Utf16BigEndian][style == LineEndStyle::CarriageReturnLineFeed];
}

std::optional<FileEncoding> encodingOfFile(const platform::OpenFile& file) {
  char start[kUtf16MarkLength];
  std::int64_t got = platform::readFullyAt(file, start, sizeof start, 0);
  if (got < 0) return std::nullopt;
  // encodingOf decides from however many bytes the read returned.
  return encodingOf(std::string_view(start, static_cast<std::size_t>(got)));
}

std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset, char previousByte,
                                             std::span<char> buffer, FileEncoding encoding) {
  if (encoding != FileEncoding::Utf8) return findUtf16LineEndStyle(file, offset, buffer, encoding);
  char* chunk = buffer.data();
  for (;;) {
    std::int64_t got = platform::readAt(file, chunk, buffer.size(), offset);
    if (got < 0) return std::nullopt;
    if (got == 0) return LineEndStyle::CarriageReturnLineFeed;
    std::size_t size = static_cast<std::size_t>(got);
    if (const void* found = std::memchr(chunk, '\n', size)) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - chunk);
      // A line feed first in the chunk takes the previous chunk's last byte, or for the first
      // chunk the byte the caller passed.
      char before = at > 0 ? chunk[at - 1] : previousByte;
      return before == '\r' ? LineEndStyle::CarriageReturnLineFeed : LineEndStyle::LineFeed;
    }
    previousByte = chunk[size - 1];
    offset += size;
  }
}

InsertLines renderInsertLines(std::string_view text) {
  InsertLines lines;
  lines.lineFeed.reserve(text.size() + 1);
  lines.lineFeed.append(text).append("\n");
  // The CRLF form at most doubles the text: "a\nb" becomes "a\r\nb\r\n", six bytes within a
  // reserve of eight.
  lines.carriageReturnLineFeed.reserve(2 * text.size() + 2);
  for (char c : text) {
    if (c == '\n') lines.carriageReturnLineFeed += '\r';
    lines.carriageReturnLineFeed += c;
  }
  lines.carriageReturnLineFeed.append("\r\n");
  for (Utf16Order order : {Utf16Order::LittleEndian, Utf16Order::BigEndian}) {
    // Index 0 is little-endian and [0] the line-feed form, the same layout as lineEnd's table.
    auto& rendered = lines.utf16[order == Utf16Order::BigEndian];
    rendered[0] = utf16Text(lines.lineFeed, order);
    rendered[1] = utf16Text(lines.carriageReturnLineFeed, order);
  }
  return lines;
}

}  // namespace vask
