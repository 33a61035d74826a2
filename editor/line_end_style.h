#pragma once
// Every line end the tool writes itself takes the file's own style: that of
// its first line end, or CR LF for a file without any (and for new files).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/file_encoding.h"
#include "platform/files.h"

namespace vask {

enum class LineEndStyle { LineFeed, CarriageReturnLineFeed };

constexpr std::string_view lineEnd(LineEndStyle style) {
  return style == LineEndStyle::LineFeed ? std::string_view("\n") : std::string_view("\r\n");
}

// The same line end as UTF-16 of the file's byte order, for a file in UTF-16.
std::string_view lineEnd(LineEndStyle style, FileEncoding encoding);

// The style of the first line end at or after offset. previousByte is the byte
// just before offset (0 at the start of the file). Empty on a read error.
std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset,
                                             char previousByte = 0);
// The same, reading through the caller's buffer. In a UTF-16 file, offset is
// where a code unit starts, and the unit before it is taken for no CR.
std::optional<LineEndStyle> findLineEndStyle(const platform::OpenFile& file, std::uint64_t offset, char previousByte,
                                             std::span<char> buffer, FileEncoding encoding = FileEncoding::Utf8);

// The encoding of a file, told by its first bytes; empty on a read error.
std::optional<FileEncoding> encodingOfFile(const platform::OpenFile& file);
// Where its first line starts: after a UTF-16 byte-order mark.
inline std::uint64_t firstLineOffset(FileEncoding encoding) {
  return encoding == FileEncoding::Utf8 ? 0 : kUtf16MarkLength;
}

// The text to insert, written as a line in either style: each line feed inside
// it, and the line end after it, in that style; and the same as UTF-16 of
// either byte order, for files in UTF-16.
struct InsertLines {
  std::string lineFeed;
  std::string carriageReturnLineFeed;
  std::string utf16[2][2];  // [little-endian, big-endian][the style]

  std::string_view in(LineEndStyle style) const {
    return style == LineEndStyle::LineFeed ? lineFeed : carriageReturnLineFeed;
  }
  std::string_view in(LineEndStyle style, FileEncoding encoding) const {
    if (encoding == FileEncoding::Utf8) return in(style);
    return utf16[encoding == FileEncoding::Utf16BigEndian][style == LineEndStyle::CarriageReturnLineFeed];
  }
};

InsertLines renderInsertLines(std::string_view text);

}  // namespace vask
