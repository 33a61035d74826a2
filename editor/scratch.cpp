#include "editor/scratch.h"

#include <string>

#include "dialogue/console.h"
#include "editor/write_over.h"
#include "platform/process.h"

namespace vask {
namespace {

platform::OpenFile openScratch;
std::string scratchPath;
std::uint64_t scratchLength = 0;

constexpr std::string_view kWriteError = "Error write file. Program terminated.";

}  // namespace

const platform::OpenFile& scratchFile() {
  if (!openScratch.isOpen()) {
    openScratch = platform::createPrivateScratchFile(scratchPath);
    if (!openScratch.isOpen()) stopOnOpenError();
    platform::removeAtExit(scratchPath);
  }
  return openScratch;
}

void endScratchAt(std::uint64_t length) {
  if (length < scratchLength && !platform::truncateTo(scratchFile(), length)) stopOnWriteError();
  scratchLength = length;
}

void stopKeepingScratch(std::string_view targetName) {
  platform::keepAtExit();
  std::string message(kWriteError);
  message += "\nThe complete new content of ";
  message += targetName;
  message += " is kept in:\n";
  message += scratchPath;
  message += "\n";
  stopProgram(message, kStatusFileError);
}

namespace {

// For a target partly written from memory: the new content goes to the
// scratch file first, so that it can be kept and named.
[[noreturn]] void stopKeepingContent(std::string_view targetName, std::span<const std::string_view> pieces) {
  if (writeOverFromPieces(scratchFile(), pieces) == WriteOverOutcome::Done) stopKeepingScratch(targetName);
  stopOnWriteError();
}

}  // namespace

void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName,
                     std::span<const std::string_view> pieces) {
  switch (writeOverFromPieces(target, pieces)) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopOnWriteError();
    case WriteOverOutcome::FailedTouched:
      stopKeepingContent(targetName, pieces);
  }
}

void stopOnWriteError() { stopProgram(kWriteError, kStatusFileError); }

void stopOnReadError() { stopProgram("Error read file. Program terminated", kStatusFileError); }

void stopOnOpenError() { stopProgram("Error open file. Program terminated.", kStatusFileError); }

}  // namespace vask
