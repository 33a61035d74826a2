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

}  // namespace

void prepareScratch() {
  if (openScratch.isOpen()) return;
  platform::ScratchCreation creation = platform::createPrivateScratchFile();
  // Said on a line of its own: the failure is the scratch folder's, not that
  // of a file about to be edited.
  if (!creation.file.isOpen())
    stopProgram(Stop::OpenFailed, "Cannot create the scratch file in " + creation.folder + ": " + creation.error);
  openScratch = std::move(creation.file);
  scratchPath = creation.path;
  platform::removeAtExit(scratchPath);
}

const platform::OpenFile& scratchFile() {
  prepareScratch();
  return openScratch;
}

void endScratchAt(std::uint64_t length) {
  if (length < scratchLength && !platform::truncateTo(scratchFile(), length)) stopOnWriteError();
  scratchLength = length;
}

void stopKeepingScratch(std::string_view targetName) {
  platform::keepAtExit();
  std::string message = "\nThe complete new content of ";
  message += targetName;
  message += " is kept in:\n";
  message += scratchPath;
  message += "\n";
  stopProgramThenSay(Stop::WriteFailed, message);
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

void stopOnWriteError() { stopProgram(Stop::WriteFailed); }

void stopOnReadError() { stopProgram(Stop::ReadFailed); }

void stopOnOpenError() { stopProgram(Stop::OpenFailed); }

}  // namespace vask
