#include "editor/write_back.h"

#include <string>

#include "dialogue/stops.h"
#include "editor/run_record.h"
#include "editor/scratch.h"
#include "editor/write_over.h"
#include "platform/console.h"

namespace vask {
namespace {

// The target was partly written: the scratch file holds its complete new
// content, so it is kept and named.
[[noreturn]] void stopKeepingScratch(std::string_view targetName) {
  // What failed, on a line of its own before the message.
  FailureText failure = failureText(Failure::Write);
  std::string line = "\n";
  line += failure.beforeName;
  line += targetName;
  line += failure.beforeReason;
  line += platform::lastFailure().reason;
  line += "\n";
  platform::writeOutput(line);
  std::string message = "\nThe complete new content of ";
  message += targetName;
  message += " is kept in:\n";
  message += keepScratchFile();
  message += "\n";
  stopProgramThenSay(Stop::WriteFailed, message);
}

// Returns when the write-over was done; any other outcome ends the process.
void stopUnlessWrittenOver(WriteOverOutcome outcome, std::string_view targetName) {
  switch (outcome) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopForLastFailure(Stop::WriteFailed, Failure::Write, targetName);
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(targetName);
  }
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
  stopUnlessWrittenOver(writeOverFromPieces(target, old, pieces), targetName);
}

void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces) {
  keepInScratch(pieces);
  writeBackOrStop(target, targetName, old, pieces);
}

void copyBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                    std::uint64_t length) {
  stopIfChangedSince(target, targetName, old);
  stopUnlessWrittenOver(writeOverFromFile(target, old, scratchFile(), length), targetName);
}

void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName) {
  if (!platform::closeFile(target)) stopKeepingScratch(targetName);
}

}  // namespace vask
