#include "editor/write_back.h"

#include <string>

#include "dialogue/stops.h"
#include "editor/scratch.h"
#include "editor/write_over.h"

namespace vask {
namespace {

// The target was partly written: the scratch file holds its complete new
// content, so it is kept and named.
[[noreturn]] void stopKeepingScratch(std::string_view targetName) {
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
      stopProgram(Stop::WriteFailed);
    case WriteOverOutcome::FailedTouched:
      stopKeepingScratch(targetName);
  }
}

}  // namespace

void writeBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces) {
  stopUnlessWrittenOver(writeOverFromPieces(target, old, pieces), targetName);
}

void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces) {
  keepInScratch(pieces);
  writeBackOrStop(target, targetName, old, pieces);
}

void copyBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                    std::uint64_t length) {
  stopUnlessWrittenOver(writeOverFromFile(target, old, scratchFile(), length), targetName);
}

void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName) {
  if (!platform::closeFile(target)) stopKeepingScratch(targetName);
}

}  // namespace vask
