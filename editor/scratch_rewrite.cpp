#include "dialogue/console.h"
#include "dialogue/job_settings.h"
#include "editor/file_processor.h"
#include "editor/line_rewrite.h"
#include "editor/scratch.h"
#include "editor/write_over.h"
#include "platform/process.h"

namespace vask {
namespace {

char rewriteBuffer[kRewriteBufferSize];

RewriteRequest requestFor(RewriteRule rule) {
  RewriteRequest request;
  request.rule = rule;
  request.insertLines = &preparedInsertText();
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
  return request;
}

}  // namespace

// The new content always goes to the scratch file first. When it is still
// all in memory (the file fitted in the buffer) it is written over the file
// from there; otherwise it is copied back from the scratch file.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           RewriteRule rule) {
  const platform::OpenFile& scratch = scratchFile();

  RewriteOutcome firstPass = rewriteLines(target, scratch, requestFor(rule), rewriteBuffer,
                                          static_cast<std::int64_t>(extent.length));
  switch (firstPass.outcome) {
    case IoOutcome::Done:
      break;
    case IoOutcome::ReadFailed:
      stopOnReadError(name);
    case IoOutcome::WriteFailed:  // of the scratch file, the file still untouched
      stopOnScratchWriteError();
    case IoOutcome::Interrupted:
      stopForSignal();
  }
  endScratchAt(firstPass.length);
  const platform::FileExtent old{.length = firstPass.sourceLength, .room = extent.room};
  if (!firstPass.newContent.empty()) {
    writeBackOrStop(target, name, old, firstPass.newContent);
  } else {
    copyBack(name, target, old, firstPass.length);
  }
  closeWrittenOrStop(target, name);
}

void copyBack(std::string_view name, const platform::OpenFile& target, platform::FileExtent old,
              std::uint64_t length) {
  stopIfChangedSince(target, name, old);
  switch (writeOverFromFile(target, old, scratchFile(), length)) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopOnWriteError(name);
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(name);
  }
}

}  // namespace vask
