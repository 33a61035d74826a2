/*
 * Holds a preview's text in a 64 KiB buffer that spills into a scratch file whose name is removed,
 * made only at the first spill. flushed_ counts the bytes in the file and buffer_ holds the bytes
 * after them, so size is their sum. writeOutAndClear reads the file back in buffer-sized pieces
 * before writing the buffer, and clear resets both counts without shrinking the file.
 */
#include "editor/preview_spool.h"

#include <algorithm>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"

namespace vask {
namespace {

// Enough that a hunk of a few lines never reaches the file.
constexpr std::size_t kBufferSize = 64 * 1024;

// One read-back buffer for every spool.
char readBack[kBufferSize];

}  // namespace

void PreviewSpool::create() {
  platform::ScratchCreation creation = platform::createPrivateScratchFile();
  if (!creation.file.isOpen()) stopProgram(Stop::OpenFailed, Failure::CreateScratch, creation.folder, creation.error);
  // Open, it still serves; no name is left for a kill to leave behind.
  platform::removeFile(creation.path);
  file_ = std::move(creation.file);
  folder_ = creation.folder;
}

void PreviewSpool::flush() {
  if (buffer_.empty()) return;
  if (!file_.isOpen()) create();
  const std::string_view pieces[] = {buffer_};
  // Writing at flushed_ means a cleared spool writes over the file's old bytes from its start.
  if (!platform::writeAllAt(file_, pieces, flushed_)) {
    platform::FailureCause cause = platform::lastFailure();
    // A full disk is told apart from other write failures by noRoom.
    stopProgram(Stop::WriteFailed, cause.noRoom ? Failure::ScratchFull : Failure::ScratchWrite, folder_, cause.reason);
  }
  flushed_ += buffer_.size();
  buffer_.clear();
}

void PreviewSpool::append(std::string_view bytes) {
  if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
  while (!bytes.empty()) {
    // The buffer is flushed only when full: 100 KiB into an empty spool fills 64 KiB, flushes it,
    // and keeps 36 KiB buffered.
    if (buffer_.size() == kBufferSize) flush();
    std::size_t room = kBufferSize - buffer_.size();
    std::string_view part = bytes.substr(0, room);
    buffer_ += part;
    bytes.remove_prefix(part.size());
  }
}

void PreviewSpool::append(PreviewSpool& other) {
  // An other that never spilled is just its buffer, so no file copy is needed.
  if (other.flushed_ == 0) {
    append(other.buffer_);
    return;
  }
  // This spool's own buffer goes to its file first, so the copied bytes land after it.
  flush();
  if (!file_.isOpen()) create();
  std::uint64_t copied = 0;
  // A copy shorter than other's file stops the program as well as a failed read.
  if (platform::copyRange(other.file_, 0, file_, flushed_, other.flushed_, copied) ==
          platform::CopyOutcome::ReadFailed ||
      copied != other.flushed_) {
    platform::FailureCause cause = platform::lastFailure();
    stopProgram(Stop::WriteFailed, cause.noRoom ? Failure::ScratchFull : Failure::ScratchWrite, folder_, cause.reason);
  }
  flushed_ += copied;
  // Other's buffered bytes follow its file bytes; other itself is left as it was.
  append(other.buffer_);
}

void PreviewSpool::writeOutAndClear() {
  for (std::uint64_t at = 0; at < flushed_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, flushed_ - at));
    std::int64_t got = platform::readFullyAt(file_, readBack, want, at);
    // Zero bytes read also stops, so the loop cannot spin without progress.
    if (got <= 0) {
      platform::FailureCause cause = platform::lastFailure();
      stopProgram(Stop::ReadFailed, Failure::Read, "the scratch file in " + folder_, cause.reason);
    }
    write(std::string_view(readBack, static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  write(buffer_);
  clear();
}

void PreviewSpool::clear() {
  // Its length is only what was written last; the file keeps its room for
  // the next file's diff.
  flushed_ = 0;
  buffer_.clear();
}

}  // namespace vask
