#include "editor/scratch_rewrite.h"

#include <string>

#include "dialogue/job_settings.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/scratch.h"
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

// A file that fits in the buffer is read once and written once: its old
// content, still in the buffer, goes to the record, and the new content over
// the file straight from memory; the record is what sets the file right if
// the write-over fails or is cut off. The new content of a larger file is
// streamed to the scratch file first, its old content copied to the record
// inside the kernel, and the scratch file then copied over the file.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           const FileOnRecord& onRecord, RewriteRule rule, const InsertLines& insertLines) {
  const platform::OpenFile& scratch = scratchFile();

  RewriteOutcome firstPass = rewriteLines(target, scratch, requestFor(rule, insertLines), rewriteBuffer,
                                          static_cast<std::int64_t>(extent.length));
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
