#include "dialogue/console.h"
#include "dialogue/job_settings.h"
#include "editor/file_lock.h"
#include "editor/file_processor.h"
#include "editor/line_rewrite.h"
#include "editor/scratch.h"
#include "editor/write_over.h"

namespace vask {
namespace {

constexpr std::size_t kRewriteBufferSize = 1 << 20;
char rewriteBuffer[kRewriteBufferSize];

RewriteRequest requestForMethod() {
  RewriteRequest request;
  request.insertLines = &preparedInsertText();
  switch (jobSettings.method) {
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      request.rule = RewriteRule::ReplaceEqualLines;
      request.replaceFragment = jobSettings.replaceFragment.view();
      break;
    case EditMethod::InsertFromTo:
      request.rule = RewriteRule::ReplaceRegion;
      request.fromFragment = jobSettings.fromFragment.view();
      request.toFragment = jobSettings.toFragment.view();
      break;
    default:
      request.rule = RewriteRule::InsertAtBeginning;
      break;
  }
  return request;
}

}  // namespace

// The new content always goes to the scratch file first. When it is still
// all in memory (the file fitted in the buffer) it is written over the file
// from there; otherwise it is copied back from the scratch file.
void rewriteThroughScratch(std::string_view path) {
  const platform::OpenFile& scratch = scratchFile();
  platform::OpenFile target = openLockedForUpdate(path);
  std::int64_t size = platform::sizeOf(target);
  if (size < 0) stopOnReadError();

  RewriteOutcome firstPass = rewriteLines(target, scratch, requestForMethod(), rewriteBuffer, size);
  switch (firstPass.outcome) {
    case IoOutcome::Done:
      break;
    case IoOutcome::ReadFailed:
      stopOnReadError();
    case IoOutcome::WriteFailed:
      stopOnWriteError();
    case IoOutcome::Interrupted:
      stopIfInterrupted();
      break;
  }
  endScratchAt(firstPass.length);
  if (!firstPass.newContent.empty()) {
    writeBackOrStop(target, path, firstPass.sourceLength, firstPass.newContent);
  } else {
    copyBack(path, target, firstPass.sourceLength, firstPass.length);
  }
  closeWrittenOrStop(target, path);
}

void copyBack(std::string_view path, const platform::OpenFile& target, std::uint64_t oldLength,
              std::uint64_t length) {
  switch (writeOverFromFile(target, oldLength, scratchFile(), length)) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopOnWriteError();
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(path);
  }
}

}  // namespace vask
