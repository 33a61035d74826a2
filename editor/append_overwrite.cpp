#include "dialogue/console.h"
#include "dialogue/job_settings.h"
#include "editor/file_processor.h"
#include "editor/markers.h"
#include "editor/scratch.h"

namespace vask {
namespace {

LineEndStyle styleOfExistingFile(const platform::OpenFile& file, std::string_view name) {
  std::optional<LineEndStyle> style = findLineEndStyle(file, 0);
  if (!style) stopOnReadError(name);
  return *style;
}

}  // namespace

// The old content is never rewritten: the line end, the text and the marker
// go after it, at the end of the file as it is when they are written, so that
// what another program appended meanwhile stays before them. A failed write
// (a full disk, or an error that shows only when the file is closed) cuts the
// file back to the length it had just before.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name) {
  LineEndStyle style = styleOfExistingFile(file, name);

  const std::string_view pieces[] = {lineEnd(style), preparedInsertText().in(style), kAppendMarker};
  std::uint64_t startedAt = oldLength;
  if (!platform::appendAll(file, pieces, startedAt)) {
    platform::FailureCause cause = platform::lastFailure();  // not the cut's
    platform::truncateTo(file, startedAt);
    stopProgram(Stop::WriteFailed, Failure::Write, name, cause.reason);
  }
  platform::OpenFile stillOpen = platform::duplicate(file);
  if (!platform::closeFile(file)) {
    platform::FailureCause cause = platform::lastFailure();
    if (stillOpen.isOpen()) platform::truncateTo(stillOpen, startedAt);
    stopProgram(Stop::WriteFailed, Failure::Write, name, cause.reason);
  }
}

// The new content keeps the line-end style of the content it replaces.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name) {
  LineEndStyle style = styleOfExistingFile(file, name);

  const std::string_view pieces[] = {preparedInsertText().in(style), kMarker};
  writeOverOrStop(file, name, old, pieces);
  closeWrittenOrStop(file, name);
}

}  // namespace vask
