#include "editor/scratch_rewrite.h"

#include <string>

#include "dialogue/job_settings.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/write_back.h"

namespace vask {
namespace {

char rewriteBuffer[kRewriteBufferSize];

// The fragments as files in UTF-16 hold them, for both byte orders: worked
// out again only when the fragments differ from the last ones (once a run),
// not for each file.
const Utf16Fragments* utf16FragmentsFor(const RewriteRequest& request) {
  static std::string replace, from, to;
  static Utf16Fragments fragments[2];
  static bool ready = false;
  if (!ready || replace != request.replaceFragment || from != request.fromFragment || to != request.toFragment) {
    replace = request.replaceFragment;
    from = request.fromFragment;
    to = request.toFragment;
    for (Utf16Order order : {Utf16Order::LittleEndian, Utf16Order::BigEndian})
      fragments[order == Utf16Order::BigEndian] = utf16FragmentsOf(replace, from, to, order);
    ready = true;
  }
  return fragments;
}

RewriteRequest requestFor(RewriteRule rule, const InsertLines& insertLines) {
  RewriteRequest request;
  request.rule = rule;
  request.insertLines = &insertLines;
  switch (rule) {
    case RewriteRule::InsertAtBeginning:
      break;
    case RewriteRule::ReplaceEqualLines:
      request.replaceFragment = jobSettings.replaceFragment.view();
      break;
    case RewriteRule::ReplaceRegion:
      request.fromFragment = jobSettings.fromFragment.view();
      request.toFragment = jobSettings.toFragment.view();
      break;
  }
  request.utf16Fragments = utf16FragmentsFor(request);
  return request;
}

}  // namespace

// A file that fits in the buffer is read once and written once: what the
// rewrite takes out goes to the record as it is found, the old content,
// still in the buffer, after it while the file is written over, and the new
// content over the file straight from memory. The new content of a larger
// file is streamed to the scratch file beside the record first, which the
// record names while that file is copied over the file.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           const FileOnRecord& onRecord, RewriteRule rule, const InsertLines& insertLines) {
  RewriteRequest request = requestFor(rule, insertLines);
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
  const platform::FileExtent old{.length = firstPass.sourceLength, .room = extent.room};
  if (!firstPass.newContent.empty()) {
    // The buffer still holds the file as it was.
    const std::string_view oldContent(rewriteBuffer, static_cast<std::size_t>(firstPass.sourceLength));
    endRewriteInMemory(oldContent, digestOf(firstPass.newContent));
    writeBackFromMemoryOrStop(target, name, old, firstPass.newContent, oldContent);
    fileWritten();
    return;
  }
  nextPass();
  std::optional<Digest> newContent = digestOfFile(scratch, 0, firstPass.length);
  if (!newContent) stopProgram(Stop::ReadFailed);
  endRewriteStreamed(*newContent);
  copyBackOrStop(target, name, old, scratch, firstPass.length);
  closeWrittenOrStop(target, name, NewContentIn::RecordScratch);
  fileWritten();
}

}  // namespace vask
