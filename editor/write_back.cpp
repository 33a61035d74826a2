#include "editor/write_back.h"

#include <string>

#include "dialogue/stops.h"
#include "editor/scratch.h"
#include "editor/write_over.h"
#include "platform/console.h"
#include "record/run_record.h"

namespace vask {
namespace {

// What failed, on a line of its own before the message.
void sayWriteFailure(std::string_view targetName) {
  sayFailure(Failure::Write, targetName, platform::lastFailure().reason);
}

// The write failed before the target was touched: its entry in the record
// goes, so that neither the next start nor --undo takes it for edited.
[[noreturn]] void stopUntouched(std::string_view targetName) {
  platform::FailureCause cause = platform::lastFailure();  // not the withdrawal's
  withdrawLastEntry();
  stopProgram(Stop::WriteFailed, Failure::Write, targetName, cause.reason);
}

// The target was partly written: a scratch file holds its complete new
// content, so it is kept and named.
[[noreturn]] void stopKeepingScratch(std::string_view targetName, NewContentIn heldIn) {
  sayWriteFailure(targetName);
  std::string keptIn;
  switch (heldIn) {
    case NewContentIn::Scratch:
      keptIn = keepScratchFile();
      break;
    case NewContentIn::RecordScratch:  // kept at exit while its file is in flight
      keptIn = streamScratchPath();
      break;
  }
  stopProgramThenSay(Stop::WriteFailed, newContentKeptText(targetName, keptIn));
}

// Returns when the write-over was done; any other outcome ends the process.
void stopUnlessWrittenOver(WriteOverOutcome outcome, std::string_view targetName, NewContentIn heldIn) {
  switch (outcome) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopUntouched(targetName);
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(targetName, heldIn);
  }
}

// The target was partly written, and its old content is still in memory (and
// in the record): it is written back at once. When that fails too (or the
// target is closed already), the record keeps the old content, and the next
// start of vask puts it back.
[[noreturn]] void stopPuttingBackOld(const platform::OpenFile* target, std::string_view targetName,
                                     std::string_view oldContent) {
  sayWriteFailure(targetName);
  const std::string_view old[] = {oldContent};
  if (target != nullptr && platform::writeAllAt(*target, old, 0) && platform::truncateTo(*target, oldContent.size())) {
    // Untouched after all: the run's record keeps no entry for it.
    withdrawLastEntry();
    stopProgramThenSay(Stop::WriteFailed, oldContentText(targetName, OldContentIs::Back));
  }
  stopProgramThenSay(Stop::WriteFailed, oldContentText(targetName, OldContentIs::InRecord));
}

}  // namespace

void stopIfChangedSince(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old) {
  // The file is still untouched here, so its entry in the record goes with
  // the stop.
  std::int64_t length = platform::sizeOf(target);
  if (length < 0) {
    platform::FailureCause cause = platform::lastFailure();  // not the withdrawal's
    withdrawLastEntry();
    stopProgram(Stop::ReadFailed, Failure::Read, targetName, cause.reason);
  }
  if (static_cast<std::uint64_t>(length) != old.length) {
    withdrawLastEntry();
    stopProgram(Stop::WriteFailed, Failure::Write, targetName, kChangedWhileEdited);
  }
}

void writeBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces) {
  stopIfChangedSince(target, targetName, old);
  stopUnlessWrittenOver(writeOverFromPieces(target, old, pieces), targetName, NewContentIn::Scratch);
}

void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces) {
  keepInScratch(pieces);
  writeBackOrStop(target, targetName, old, pieces);
}

void writeBackFromMemoryOrStop(platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                               std::span<const std::string_view> pieces, std::string_view oldContent) {
  stopIfChangedSince(target, targetName, old);
  switch (writeOverFromPieces(target, old, pieces)) {
    case WriteOverOutcome::Done:
      break;
    case WriteOverOutcome::FailedUntouched:
      stopUntouched(targetName);
    case WriteOverOutcome::FailedTouched:
      stopPuttingBackOld(&target, targetName, oldContent);
  }
  if (!platform::closeFile(target)) stopPuttingBackOld(nullptr, targetName, oldContent);
}

void copyBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                    const platform::OpenFile& source, std::uint64_t length) {
  stopIfChangedSince(target, targetName, old);
  stopUnlessWrittenOver(writeOverFromFile(target, old, source, length), targetName, NewContentIn::RecordScratch);
}

void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName, NewContentIn heldIn) {
  if (!platform::closeFile(target)) stopKeepingScratch(targetName, heldIn);
}

}  // namespace vask
