#include "editor/scratch.h"

#include <array>
#include <string>

#include "dialogue/console.h"
#include "editor/write_over.h"
#include "platform/process.h"

namespace vask {
namespace {

platform::OpenFile openScratch;
std::string scratchPath;
std::uint64_t scratchLength = 0;

// What keepInScratch last wrote, by address and length of each piece; the
// pieces it is given live for the whole run.
constexpr std::size_t kRememberedPieces = 4;
std::array<std::string_view, kRememberedPieces> heldPieces;
std::size_t heldCount = 0;

constexpr std::string_view kWriteError = "Error write file. Program terminated.";

bool holdsAlready(std::span<const std::string_view> pieces) {
  if (heldCount == 0 || pieces.size() != heldCount) return false;
  for (std::size_t i = 0; i < heldCount; ++i)
    if (pieces[i].data() != heldPieces[i].data() || pieces[i].size() != heldPieces[i].size()) return false;
  return true;
}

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
  heldCount = 0;
  if (length < scratchLength && !platform::truncateTo(scratchFile(), length)) stopOnWriteError();
  scratchLength = length;
}

void keepInScratch(std::span<const std::string_view> pieces) {
  if (holdsAlready(pieces)) return;
  std::uint64_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  if (!platform::writeAllAt(scratchFile(), pieces, 0)) stopOnWriteError();
  endScratchAt(length);
  if (pieces.size() <= kRememberedPieces) {
    heldCount = pieces.size();
    for (std::size_t i = 0; i < heldCount; ++i) heldPieces[i] = pieces[i];
  }
}

void emptyScratch() {
  if (openScratch.isOpen()) endScratchAt(0);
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

void writeBackOrStop(const platform::OpenFile& target, std::string_view targetName, std::uint64_t oldLength,
                     std::span<const std::string_view> pieces) {
  switch (writeOverFromPieces(target, oldLength, pieces)) {
    case WriteOverOutcome::Done:
      return;
    case WriteOverOutcome::FailedUntouched:
      stopOnWriteError();
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(targetName);
  }
}

void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, std::uint64_t oldLength,
                     std::span<const std::string_view> pieces) {
  keepInScratch(pieces);
  writeBackOrStop(target, targetName, oldLength, pieces);
}

void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName) {
  if (!platform::closeFile(target)) stopKeepingScratch(targetName);
}

void stopOnWriteError() { stopProgram(kWriteError, kStatusFileError); }

void stopOnReadError() { stopProgram("Error read file. Program terminated", kStatusFileError); }

void stopOnOpenError() { stopProgram("Error open file. Program terminated.", kStatusFileError); }

}  // namespace vask
