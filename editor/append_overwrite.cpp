#include "dialogue/console_conventions.h"
#include "dialogue/job_settings.h"
#include "editor/file_processor.h"
#include "editor/markers.h"
#include "editor/scratch.h"

namespace vask {
namespace {

LineEndStyle styleOfExistingFile(const platform::OpenFile& file) {
  std::optional<LineEndStyle> style = findLineEndStyle(file, 0);
  if (!style) stopOnReadError();
  return *style;
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it, and a failed write (a full disk, or an error that shows only
// when the file is closed) cuts the file back to its old length.
void appendText(platform::OpenFile& file, std::uint64_t oldLength) {
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {lineEnd(style), preparedInsertText().in(style), kAppendMarker};
  if (!platform::writeAllAt(file, pieces, oldLength)) {
    platform::truncateTo(file, oldLength);
    stopOnWriteError();
  }
  platform::OpenFile stillOpen = platform::duplicate(file);
  if (!platform::closeFile(file)) {
    if (stillOpen.isOpen()) platform::truncateTo(stillOpen, oldLength);
    stopOnWriteError();
  }
}

// The new content keeps the line-end style of the content it replaces.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name) {
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {preparedInsertText().in(style), kMarker};
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name);
}

}  // namespace vask
