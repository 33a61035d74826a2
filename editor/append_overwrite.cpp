#include "dialogue/console.h"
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
// go after it, and a failed write (a full disk) cuts the file back to its old
// length.
void appendText(const platform::OpenFile& file) {
  std::int64_t oldSize = platform::sizeOf(file);
  if (oldSize < 0) stopOnReadError();
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {lineEnd(style), preparedInsertText().in(style), kAppendMarker};
  std::uint64_t at = static_cast<std::uint64_t>(oldSize);
  if (!platform::writeAllAt(file, pieces, at)) {
    platform::truncateTo(file, at);
    stopOnWriteError();
  }
}

// The new content keeps the line-end style of the content it replaces.
void overwriteFile(const platform::OpenFile& file, std::string_view name) {
  LineEndStyle style = styleOfExistingFile(file);

  const std::string_view pieces[] = {preparedInsertText().in(style), kMarker};
  writeOverOrStop(file, name, pieces);
}

}  // namespace vask
