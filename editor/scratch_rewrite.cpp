#include "editor/scratch_rewrite.h"

#include <string>

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/scratch.h"
#include "editor/write_back.h"

namespace vask {
namespace {

char rewriteBuffer[kRewriteBufferSize];

RewriteRequest requestFor(RewriteRule rule, const FileTexts& texts) {
  RewriteRequest request;
  request.rule = rule;
  request.insertLines = texts.insertLines;
  switch (rule) {
    case RewriteRule::InsertAtBeginning:
      break;
    case RewriteRule::ReplaceEqualLines:
      request.replaceFragment = texts.replaceFragment;
      break;
    case RewriteRule::ReplaceRegion:
      request.fromFragment = texts.fromFragment;
      request.toFragment = texts.toFragment;
      break;
  }
  request.utf16Fragments = texts.utf16Fragments;
  return request;
}

}  // namespace

// A file that fits in the buffer is read once and written once: its old
// content, still in the buffer, goes to the record, and the new content over
// the file straight from memory; the record is what sets the file right if
// the write-over fails or is cut off. The new content of a larger file is
// streamed to the scratch file first, its old content copied to the record
// inside the kernel, and the scratch file then copied over the file.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           const FileOnRecord& onRecord, RewriteRule rule, const FileTexts& texts) {
  const platform::OpenFile& scratch = scratchFile();

  RewriteOutcome firstPass =
      rewriteLines(target, scratch, requestFor(rule, texts), rewriteBuffer, static_cast<std::int64_t>(extent.length));
  switch (firstPass.outcome) {
    case IoOutcome::Done:
      break;
    case IoOutcome::ReadFailed:
      stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    case IoOutcome::WriteFailed:  // of the scratch file, the file still untouched
      stopOnScratchWriteError();
    case IoOutcome::Interrupted:
      stopForSignal();
  }
  const platform::FileExtent old{.length = firstPass.sourceLength, .room = extent.room};
  if (!firstPass.newContent.empty()) {
    // The buffer still holds the file as it was.
    const std::string_view oldContent(rewriteBuffer, static_cast<std::size_t>(firstPass.sourceLength));
    recordOldContent(onRecord, oldContent, digestOf(firstPass.newContent));
    writeBackFromMemoryOrStop(target, name, old, firstPass.newContent, oldContent);
    return;
  }
  endScratchAt(firstPass.length);
  nextPass();
  std::optional<Digest> newContent = digestOfFile(scratch, 0, firstPass.length);
  if (!newContent) stopProgram(Stop::ReadFailed);
  recordOldContentOf(onRecord, target, firstPass.sourceLength, *newContent);
  copyBackOrStop(target, name, old, firstPass.length);
  closeWrittenOrStop(target, name);
}

}  // namespace vask
