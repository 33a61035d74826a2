#include "editor/append_overwrite.h"

#include "dialogue/stops.h"
#include "editor/markers.h"
#include "editor/write_back.h"

namespace vask {
namespace {

struct Shape {
  FileEncoding encoding;
  LineEndStyle style;
};

Shape shapeOfExistingFile(const platform::OpenFile& file) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::optional<FileEncoding> encoding = encodingOfFile(file);
  if (!encoding) stopProgram(Stop::ReadFailed);
  std::optional<LineEndStyle> style = findLineEndStyle(file, firstLineOffset(*encoding), 0, chunk, *encoding);
  if (!style) stopProgram(Stop::ReadFailed);
  return {*encoding, *style};
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it (in UTF-16 for a file in UTF-16), and a failed write (a full
// disk, or an error that shows only when the file is closed) cuts the file
// back to its old length.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, const InsertLines& insertLines) {
  const auto [encoding, style] = shapeOfExistingFile(file);

  const std::string_view pieces[] = {lineEnd(style, encoding), insertLines.in(style, encoding),
                                     appendMarkerIn(encoding)};
  if (!platform::writeAllAt(file, pieces, oldLength)) {
    platform::truncateTo(file, oldLength);
    stopProgram(Stop::WriteFailed);
  }
  platform::OpenFile stillOpen = platform::duplicate(file);
  if (!platform::closeFile(file)) {
    if (stillOpen.isOpen()) platform::truncateTo(stillOpen, oldLength);
    stopProgram(Stop::WriteFailed);
  }
}

// The new content keeps the line-end style of the content it replaces, and
// is UTF-8 whatever that was: the file is replaced whole.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                   const InsertLines& insertLines) {
  const LineEndStyle style = shapeOfExistingFile(file).style;

  const std::string_view pieces[] = {insertLines.in(style), kMarker};
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name);
}

}  // namespace vask
