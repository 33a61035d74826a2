#include "editor/scratch_rewrite.h"

#include <string>

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/write_back.h"

namespace vask {
namespace {

char rewriteBuffer[kRewriteBufferSize];

}  // namespace

// A file that fits in the buffer is read once and written once: what the
// rewrite takes out goes to the record as it is found, the old content,
// still in the buffer, after it while the file is written over, and the new
// content over the file straight from memory. The new content of a larger
// file is streamed to the scratch file beside the record first, which the
// record names while that file is copied over the file.
FileOutcome rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                                  const FileOnRecord& onRecord, RewriteRequest request) {
  request.edits = &beginRewriteEntry(onRecord, extent.length);
  const platform::OpenFile& scratch = streamScratch();

  RewriteOutcome firstPass =
      rewriteLines(target, scratch, request, rewriteBuffer, static_cast<std::int64_t>(extent.length));
  switch (firstPass.outcome) {
    case IoOutcome::Done:
      break;
    case IoOutcome::ReadFailed:
      stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    case IoOutcome::WriteFailed:  // of the scratch file, the file still untouched
      stopOnStreamScratchWriteError();
    case IoOutcome::Interrupted:
      stopForSignal();
  }
  if (request.noSecondMarker && firstPass.findings.textInsertions == 0) {
    abandonRewriteEntry();
    return {FileEdit::LeftAsItWas, firstPass.findings};
  }
  const platform::FileExtent old{.length = firstPass.sourceLength, .room = extent.room};
  if (!firstPass.newContent.empty()) {
    // The buffer still holds the file as it was.
    const std::string_view oldContent(rewriteBuffer, static_cast<std::size_t>(firstPass.sourceLength));
    endRewriteInMemory(oldContent, digestOf(firstPass.newContent));
    writeBackFromMemoryOrStop(target, name, old, firstPass.newContent, oldContent);
    fileWritten();
    return {FileEdit::Written, firstPass.findings};
  }
  nextPass();
  std::optional<Digest> newContent = digestOfFile(scratch, 0, firstPass.length);
  if (!newContent) stopProgram(Stop::ReadFailed);
  endRewriteStreamed(*newContent);
  copyBackOrStop(target, name, old, scratch, firstPass.length);
  closeWrittenOrStop(target, name, NewContentIn::RecordScratch);
  fileWritten();
  return {FileEdit::Written, firstPass.findings};
}

}  // namespace vask
