#pragma once
// The methods that do not pass the old lines through: the text appended after
// the old content, or written in its place.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/file_edit.h"
#include "editor/line_end_style.h"
#include "platform/files.h"
#include "record/run_record.h"

namespace vask {

// What the text written into an existing file follows: its encoding and its
// line-end style. A failed read ends the process.
struct FileShape {
  FileEncoding encoding;
  LineEndStyle style;
};
FileShape shapeOfExistingFile(const platform::OpenFile& file, std::string_view name);

// What an append writes after the old content, and what replaces it whole.
std::array<std::string_view, 3> appendedPieces(FileShape shape, const InsertLines& insertLines);
std::array<std::string_view, 2> replacementPieces(FileShape shape, const InsertLines& insertLines);

// The line end, the text and the append marker after the old content.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name, const FileOnRecord& onRecord,
                const InsertLines& insertLines);

// The text and the marker in place of the old content; onlyChanged: a file
// that holds exactly them already is left as it is.
FileEdit overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                       const FileOnRecord& onRecord, const InsertLines& insertLines, bool onlyChanged);

// Whether the file, length bytes long, holds exactly the pieces one after
// another. A failed read ends the process.
bool holdsExactly(const platform::OpenFile& file, std::uint64_t length, std::span<const std::string_view> pieces,
                  std::string_view name);

}  // namespace vask
