#pragma once
// Every line end the tool writes itself takes the file's own style: that of
// its first line end, or CR LF for a file without any (and for new files).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vask {

enum class LineEndStyle { LineFeed, CarriageReturnLineFeed };

constexpr std::string_view lineEnd(LineEndStyle style) {
  return style == LineEndStyle::LineFeed ? std::string_view("\n") : std::string_view("\r\n");
}

// The style of the first line end at or after offset. previousByte is the byte
// just before offset (0 at the start of the file). Empty on a read error.
std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                             char previousByte = 0);
// The same, reading through the caller's buffer.
std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                             char previousByte, std::span<char> buffer);

// The text to insert, written as a line in either style: each line feed inside
// it, and the line end after it, in that style.
struct InsertLines {
  std::string lineFeed;
  std::string carriageReturnLineFeed;

  std::string_view in(LineEndStyle style) const {
    return style == LineEndStyle::LineFeed ? lineFeed : carriageReturnLineFeed;
  }
};

InsertLines renderInsertLines(std::string_view text);

}  // namespace vask
