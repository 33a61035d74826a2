#include "editor/append_overwrite.h"

#include "dialogue/stops.h"
#include "editor/markers.h"
#include "editor/write_back.h"

namespace vask {
namespace {

LineEndStyle styleOfExistingFile(const platform::OpenFile& file) {
  std::optional<LineEndStyle> style = findLineEndStyle(file, 0);
  if (!style) stopProgram(Stop::ReadFailed);
  return *style;
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it, and a failed write (a full disk, or an error that shows only
// when the file is closed) cuts the file back to its old length.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, const FileOnRecord& onRecord,
                const InsertLines& insertLines) {
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {lineEnd(style), insertLines.in(style), kAppendMarker};
  recordAppend(onRecord, oldLength, digestOf(pieces));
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

// The new content keeps the line-end style of the content it replaces.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                   const FileOnRecord& onRecord, const InsertLines& insertLines) {
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {insertLines.in(style), kMarker};
  recordOldContentOf(onRecord, file, old.length, digestOf(pieces));
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name);
}

}  // namespace vask
