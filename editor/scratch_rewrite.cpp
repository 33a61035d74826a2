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

// The new content always goes to the scratch file first. When it is still
// all in memory (the file fitted in the buffer) it is written over the file
// from there; otherwise it is copied back from the scratch file.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           RewriteRule rule, const InsertLines& insertLines) {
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
  endScratchAt(firstPass.length);
  nextPass();
  const platform::FileExtent old{.length = firstPass.sourceLength, .room = extent.room};
  if (!firstPass.newContent.empty()) {
    writeBackOrStop(target, name, old, firstPass.newContent);
  } else {
    copyBackOrStop(target, name, old, firstPass.length);
  }
  closeWrittenOrStop(target, name);
}

}  // namespace vask
