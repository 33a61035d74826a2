/*
 * Serves reads of an old content that is never built whole. The entry's script is walked lazily,
 * and each kept or removed step becomes a stretch of old positions with its source: the file now
 * for kept bytes, the record for removed ones. The last kRemembered stretches are kept in a ring,
 * so reads near each other need no new walk, and a read behind the walk restarts it from the
 * script's first step. Any failed read ends the process, naming the record or the file.
 */
#include "undo/rebuilt_old_content.h"

#include <algorithm>
#include <string>

#include "dialogue/stops.h"

namespace vask {
namespace {

constexpr std::string_view kNotARecordScript = "an entry's script is not one this vask writes";

}  // namespace

RebuiltOldContent::RebuiltOldContent(const platform::OpenFile& record, const RecordEntry& entry,
                                     const platform::OpenFile& now, std::string_view recordName, std::string_view name)
    : record_(record), entry_(entry), now_(now), recordName_(recordName), name_(name) {
  // The walk starts at construction, so the first read needs no setup.
  walkFromStart();
}

void RebuiltOldContent::stopUnreadableRecord(std::string_view reason) {
  // An empty reason means the system's last failure is reported.
  stopProgram(Stop::ReadFailed, Failure::ReadRecord, recordName_,
              reason.empty() ? platform::lastFailure().reason : std::string(reason));
}

void RebuiltOldContent::walkFromStart() {
  // emplace replaces the previous steps, restarting the script from its first step.
  steps_.emplace(record_, entry_);
  oldAt_ = newAt_ = 0;
  rememberedCount_ = newest_ = 0;
}

// The next stretch of old content the script holds, remembered; false at
// the script's end.
bool RebuiltOldContent::walkOn() {
  ScriptSteps::Step step;
  while (steps_->next(step)) {
    Stretch stretch{oldAt_, oldAt_ + step.count, false, 0};
    switch (step.kind) {
      case ScriptStep::Inserted:
        newAt_ += step.count;
        continue;
      case ScriptStep::Kept:
        stretch.sourceAt = newAt_;
        newAt_ += step.count;
        break;
      case ScriptStep::Removed:
        stretch.inRecord = true;
        stretch.sourceAt = step.bytesAt;
        break;
      case ScriptStep::Piece:
        stopUnreadableRecord(kNotARecordScript);
    }
    // A zero-count step adds no stretch, so every remembered stretch covers at least one byte.
    if (step.count == 0) continue;
    oldAt_ = stretch.end;
    // The first stretch goes into slot 0, and each later one into the next slot, wrapping over the
    // oldest once the ring is full.
    newest_ = rememberedCount_ == 0 ? 0 : (newest_ + 1) % kRemembered;
    remembered_[newest_] = stretch;
    rememberedCount_ = std::min(rememberedCount_ + 1, kRemembered);
    return true;
  }
  // A read failure reports the system's reason; any other failure means the script is malformed.
  if (steps_->failed()) stopUnreadableRecord(steps_->readFailed() ? std::string_view() : kNotARecordScript);
  return false;
}

const RebuiltOldContent::Stretch* RebuiltOldContent::stretchHolding(std::uint64_t at) {
  // The search runs from the newest remembered stretch back to the oldest.
  for (std::size_t i = 0; i < rememberedCount_; ++i) {
    const Stretch& stretch = remembered_[(newest_ + kRemembered - i) % kRemembered];
    if (stretch.start <= at && at < stretch.end) return &stretch;
  }
  // A position below the walk's end that no remembered stretch holds lies behind the walk, so the
  // walk restarts.
  if (at < oldAt_) walkFromStart();
  while (walkOn()) {
    const Stretch& stretch = remembered_[newest_];
    if (stretch.start <= at && at < stretch.end) return &stretch;
  }
  // Null means at is past the end of the old content.
  return nullptr;
}

std::int64_t RebuiltOldContent::readAt(char* into, std::size_t length, std::uint64_t at) {
  std::size_t done = 0;
  while (done < length) {
    const Stretch* stretch = stretchHolding(at + done);
    // A read past the old content's end stops short and returns fewer bytes than asked.
    if (stretch == nullptr) break;
    const std::uint64_t from = at + done;
    // A part never crosses its stretch's end: from 120 in a stretch from 100 to 150, a read of 100
    // bytes takes 30 here.
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, stretch->end - from));
    const platform::OpenFile& source = stretch->inRecord ? record_ : now_;
    const std::int64_t got =
        platform::readFullyAt(source, into + done, part, stretch->sourceAt + (from - stretch->start));
    // A short read of the record means the record cannot be read; from the file, an error reports
    // the system's reason, and a short read without an error means the file changed while it was
    // shown.
    if (got != static_cast<std::int64_t>(part)) {
      if (stretch->inRecord) stopUnreadableRecord();
      if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name_);
      stopProgram(Stop::ReadFailed, Failure::Read, name_, kChangedWhileShown);
    }
    done += part;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace vask
