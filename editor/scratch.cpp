#include "editor/scratch.h"

#include <array>
#include <new>
#include <string>

#include "dialogue/stops.h"
#include "platform/process.h"

namespace vask {
namespace {

platform::OpenFile openScratch;
std::string scratchPath;
std::string scratchFolder;
std::uint64_t scratchLength = 0;

// What keepInScratch last wrote, by address and length of each piece; the
// pieces it is given live for the whole run.
constexpr std::size_t kRememberedPieces = 4;
std::array<std::string_view, kRememberedPieces> heldPieces;
std::size_t heldCount = 0;

bool holdsAlready(std::span<const std::string_view> pieces) {
  if (heldCount == 0 || pieces.size() != heldCount) return false;
  for (std::size_t i = 0; i < heldCount; ++i)
    if (pieces[i].data() != heldPieces[i].data() || pieces[i].size() != heldPieces[i].size()) return false;
  return true;
}

}  // namespace

void prepareScratch() {
  if (openScratch.isOpen()) return;
  platform::ScratchCreation creation = platform::createPrivateScratchFile();
  // Said on a line of its own: the failure is the scratch folder's, not that
  // of a file about to be edited.
  if (!creation.file.isOpen()) stopProgram(Stop::OpenFailed, Failure::CreateScratch, creation.folder, creation.error);
  try {
    platform::removeAtExit(creation.path);
    scratchPath = creation.path.text();
    scratchFolder = creation.folder;
  } catch (const std::bad_alloc&) {
    // Memory ran out with the file made but not yet to be removed at exit.
    platform::removeFile(creation.path);
    throw;
  }
  openScratch = std::move(creation.file);
}

const platform::OpenFile& scratchFile() {
  prepareScratch();
  return openScratch;
}

void endScratchAt(std::uint64_t length) {
  heldCount = 0;
  if (length < scratchLength && !platform::truncateTo(scratchFile(), length)) stopOnScratchWriteError();
  scratchLength = length;
}

void keepInScratch(std::span<const std::string_view> pieces) {
  if (holdsAlready(pieces)) return;
  std::uint64_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  if (!platform::writeAllAt(scratchFile(), pieces, 0)) stopOnScratchWriteError();
  endScratchAt(length);
  if (pieces.size() <= kRememberedPieces) {
    heldCount = pieces.size();
    for (std::size_t i = 0; i < heldCount; ++i) heldPieces[i] = pieces[i];
  }
}

void emptyScratch() {
  if (openScratch.isOpen()) endScratchAt(0);
}

std::string_view keepScratchFile() {
  platform::keepAtExit();
  platform::markScratchFileKept(openScratch);
  return scratchPath;
}

void stopOnScratchWriteError() {
  platform::FailureCause cause = platform::lastFailure();
  stopProgram(Stop::WriteFailed, cause.noRoom ? Failure::ScratchFull : Failure::ScratchWrite, scratchFolder,
              cause.reason);
}

}  // namespace vask
