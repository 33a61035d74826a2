#include "editor/line_end_style.h"

#include <cstring>

namespace vask {

std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                             char previousByte) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  return findLineEndStyle(file, offset, previousByte, chunk);
}

std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                             char previousByte, std::span<char> buffer) {
  char* chunk = buffer.data();
  for (;;) {
    std::int64_t got = platform::readAt(file, chunk, buffer.size(), offset);
    if (got < 0) return std::nullopt;
    if (got == 0) return LineEndStyle::CarriageReturnLineFeed;
    std::size_t size = static_cast<std::size_t>(got);
    if (const void* found = std::memchr(chunk, '\n', size)) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - chunk);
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
  lines.carriageReturnLineFeed.reserve(2 * text.size() + 2);
  for (char c : text) {
    if (c == '\n') lines.carriageReturnLineFeed += '\r';
    lines.carriageReturnLineFeed += c;
  }
  lines.carriageReturnLineFeed.append("\r\n");
  return lines;
}

}  // namespace vask
