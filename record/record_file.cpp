#include "record/record_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "dialogue/stops.h"
#include "platform/process.h"
#include "platform/state_folder.h"
#include "record/record_lines.h"
#include "record/records_lock.h"
#include "record/run_history.h"

namespace vask {

char pendingBytes[kPendingCapacity];
std::size_t pendingLength = 0;
ThisRunsRecord thisRunsRecord;

void stopUnwritable(std::string_view reason) {
  stopProgram(Stop::WriteFailed, Failure::WriteRecord, thisRunsRecord.state->shown, reason);
}

namespace {

// The record takes the next number after every record there: two runs begun
// at once never take the same, since the name is created exclusively.
// Empty, or why it could not be made.
std::string createRecordFile() {
  std::vector<RecordName> records = recordsInOrder(*thisRunsRecord.state);
  std::uint64_t number = records.empty() ? 1 : records.back().number + 1;
  for (int attempt = 0;; ++attempt, ++number) {
    // Past the largest number the next would be 0, older than every record:
    // an undo would take the runs back in the wrong order.
    if (number == 0)
      return "the record " + records.back().name +
             " has the largest number a record can have (take it back with vask --undo, or move it away)";
    thisRunsRecord.name = recordNameOf(number);
    platform::RecordCreation creation = platform::createRecordFile(thisRunsRecord.state->folder, thisRunsRecord.name);
    if (creation.file.isOpen()) {
      thisRunsRecord.file = std::move(creation.file);
      break;
    }
    if (attempt == 100) return creation.error;
  }
  thisRunsRecord.length = thisRunsRecord.head.size();
  thisRunsRecord.lastEntryAt = thisRunsRecord.length;
  return {};
}

}  // namespace

void openRecord(const platform::SystemPath* removeOnFailure) {
  if (thisRunsRecord.file.isOpen()) return;
  thisRunsRecord.state = &platform::stateFolderMadeIfMissing();
  // Held since the run began, unless the folder was made just now: a run
  // that would wait here, holding the file in hand, could wait for a run
  // that waits for that file.
  if (thisRunsRecord.state->folder.isOpen())
    holdRecordsLock(*thisRunsRecord.state, LockTaker::RunAtItsFirstFile, removeOnFailure);
  std::string error = thisRunsRecord.state->folder.isOpen() ? createRecordFile() : thisRunsRecord.state->error;
  if (!error.empty()) {
    if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
    stopUnwritable(error);
  }
}

namespace {

// Bytes written at the end of the whole entries, for the end line's digest.
void keepTail(std::string_view bytes) {
  ThisRunsRecord& r = thisRunsRecord;
  if (bytes.size() >= kEndCovers) {
    std::memcpy(r.tail, bytes.data() + bytes.size() - kEndCovers, kEndCovers);
    r.tailLength = kEndCovers;
    return;
  }
  const std::size_t keep = std::min(r.tailLength, kEndCovers - bytes.size());
  std::memmove(r.tail, r.tail + r.tailLength - keep, keep);
  std::memcpy(r.tail + keep, bytes.data(), bytes.size());
  r.tailLength = keep + bytes.size();
}

// Writes the pieces at the entry's place (with the record's head before the
// first entry); stops when they cannot be written.
void writeAtEntry(std::span<const std::string_view> pieces, const platform::SystemPath* removeOnFailure = nullptr) {
  std::array<std::string_view, 8> all;
  std::size_t count = 0;
  std::uint64_t at = thisRunsRecord.length + thisRunsRecord.flushed;
  if (!thisRunsRecord.headWritten) {
    all[count++] = thisRunsRecord.head;
    at = 0;
  }
  std::uint64_t bytes = 0;
  for (std::string_view piece : pieces) {
    all[count++] = piece;
    bytes += piece.size();
  }
  if (!platform::writeAllAt(thisRunsRecord.file, std::span(all.data(), count), at)) {
    platform::FailureCause cause = platform::lastFailure();  // not the removal's
    if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
    stopUnwritable(cause.reason);
  }
  if (!thisRunsRecord.headWritten) {
    bytes += thisRunsRecord.head.size();
    thisRunsRecord.tailLength = 0;
    thisRunsRecord.tailKnown = true;
    keepTail(thisRunsRecord.head);
  }
  thisRunsRecord.headWritten = true;
  thisRunsRecord.extent = std::max(thisRunsRecord.extent, at + bytes);
}

std::size_t writeEnd() {
  ThisRunsRecord& r = thisRunsRecord;
  return writeEndLine(r.file, r.length, RecordVersion::Three,
                      r.tailKnown ? std::optional<std::string_view>({r.tail, r.tailLength}) : std::nullopt);
}

}  // namespace

void flushPending() {
  const std::string_view piece[] = {{pendingBytes, pendingLength}};
  writeAtEntry(piece);
  keepTail(piece[0]);
  thisRunsRecord.flushed += pendingLength;
  pendingLength = 0;
}

void putInEntry(std::string_view bytes) {
  thisRunsRecord.entryDigest.add(bytes);
  while (!bytes.empty()) {
    if (pendingLength == kPendingCapacity) flushPending();
    const std::size_t part = std::min(bytes.size(), kPendingCapacity - pendingLength);
    std::memcpy(pendingBytes + pendingLength, bytes.data(), part);
    pendingLength += part;
    bytes.remove_prefix(part);
  }
}

void beginEntry(EntryKind kind, const FileOnRecord& file, std::uint64_t oldLength,
                const platform::SystemPath* removeOnFailure) {
  openRecord(removeOnFailure);
  thisRunsRecord.inFlight = false;
  thisRunsRecord.flightNeedsScratch = false;
  thisRunsRecord.flushed = 0;
  thisRunsRecord.entryDigest = DigestBuilder();
  pendingLength = 0;
  putInEntry(entryLine(kind, file.path.text(), file.shown, file.identity, oldLength));
}

void endEntry(const Digest& newContent, std::span<const std::string_view> flight,
              const platform::SystemPath* removeOnFailure) {
  putInEntry(closingStart(newContent));
  const Digest entry = thisRunsRecord.entryDigest.finish();
  const std::string end = closingEnd(entry);
  std::array<std::string_view, 4> pieces;
  std::size_t count = 0;
  if (pendingLength + end.size() > kPendingCapacity) flushPending();
  std::memcpy(pendingBytes + pendingLength, end.data(), end.size());
  pendingLength += end.size();
  pieces[count++] = {pendingBytes, pendingLength};
  for (std::string_view piece : flight) pieces[count++] = piece;
  writeAtEntry(std::span(pieces.data(), count), removeOnFailure);
  keepTail(pieces[0]);
  thisRunsRecord.lastEntryAt = thisRunsRecord.length;
  thisRunsRecord.length += thisRunsRecord.flushed + pendingLength;
  thisRunsRecord.flushed = 0;
  pendingLength = 0;
  thisRunsRecord.inFlight = !flight.empty();
}

namespace {

void removeScratch() {
  if (!thisRunsRecord.scratch.isOpen()) return;
  platform::closeFile(thisRunsRecord.scratch);
  platform::removeRecordFile(thisRunsRecord.state->folder, thisRunsRecord.scratchName);
}

// A record whose every entry was withdrawn goes, and the record of the run
// before stays the one --undo takes back. True when it went.
bool removeIfEmpty() {
  if (thisRunsRecord.length != thisRunsRecord.head.size()) return false;
  removeScratch();
  platform::closeFile(thisRunsRecord.file);
  platform::removeRecordFile(thisRunsRecord.state->folder, thisRunsRecord.name);
  thisRunsRecord = ThisRunsRecord{};
  return true;
}

// On any way out: a run stopped between two files leaves its record settled,
// for no file is half written; one stopped while a file was written over
// leaves the flight for the next start.
void settleAtExit() {
  if (!thisRunsRecord.file.isOpen() || removeIfEmpty()) return;
  if (thisRunsRecord.inFlight) {
    if (!thisRunsRecord.flightNeedsScratch) removeScratch();
    return;
  }
  removeScratch();
  if (!thisRunsRecord.headWritten) return;
  const std::size_t end = writeEnd();
  if (end != 0 && thisRunsRecord.extent > thisRunsRecord.length + end)
    platform::truncateTo(thisRunsRecord.file, thisRunsRecord.length + end);
}

}  // namespace

void startRecord(std::string_view folderTyped, std::string_view fileType, std::string_view method) {
  thisRunsRecord = ThisRunsRecord{};
  thisRunsRecord.head = std::string(kRecordHead);
  thisRunsRecord.head += "time " + std::to_string(platform::nanosecondsNow() / 1000000000u) + "\n";
  thisRunsRecord.head += "folder " + counted(folderTyped) + "\n";
  thisRunsRecord.head += "type " + counted(fileType) + "\n";
  thisRunsRecord.head += "method " + counted(method) + "\n";
  platform::callAtExit(settleAtExit);
  // Taken before the search, while no file is held: a run never waits for
  // the lock while another waits for a file this one holds.
  const platform::StateFolder& state = platform::stateFolder();
  if (state.folder.isOpen()) holdRecordsLock(state, LockTaker::RunAtItsStart);
}

const platform::OpenFile& streamScratch() {
  if (!thisRunsRecord.scratch.isOpen()) {
    openRecord(nullptr);
    thisRunsRecord.scratchName = scratchNameOf(thisRunsRecord.name);
    platform::removeRecordFile(thisRunsRecord.state->folder, thisRunsRecord.scratchName);  // one left by a run cut off
    platform::RecordCreation creation =
        platform::createRecordFile(thisRunsRecord.state->folder, thisRunsRecord.scratchName);
    if (!creation.file.isOpen())
      stopProgram(Stop::OpenFailed, Failure::CreateScratch, thisRunsRecord.state->shown, creation.error);
    thisRunsRecord.scratch = std::move(creation.file);
  }
  return thisRunsRecord.scratch;
}

std::string streamScratchPath() { return thisRunsRecord.state->shown + "/" + thisRunsRecord.scratchName; }

void stopOnStreamScratchWriteError() {
  platform::FailureCause cause = platform::lastFailure();
  stopProgram(Stop::WriteFailed, cause.noRoom ? Failure::ScratchFull : Failure::ScratchWrite,
              thisRunsRecord.state->shown, cause.reason);
}

void fileWritten() { thisRunsRecord.inFlight = false; }

void settleBeforeWaiting() {
  ThisRunsRecord& record = thisRunsRecord;
  // Not while a file is written over, nor with part of an entry written.
  if (!record.file.isOpen() || !record.headWritten || record.inFlight || record.flushed != 0) return;
  // A failure leaves the record as it was: the repair tells a file written.
  const std::size_t end = writeEnd();
  if (end == 0) return;
  if (record.extent > record.length + end && !platform::truncateTo(record.file, record.length + end)) return;
  record.extent = record.length + end;
}

void withdrawLastEntry() {
  if (!thisRunsRecord.file.isOpen()) return;
  thisRunsRecord.inFlight = false;
  // The only entry: the record is emptied, its head written again with the
  // next entry; one left with no entry goes when the run ends.
  const bool only = thisRunsRecord.lastEntryAt == thisRunsRecord.head.size();
  if (platform::truncateTo(thisRunsRecord.file, only ? 0 : thisRunsRecord.lastEntryAt)) {
    thisRunsRecord.length = thisRunsRecord.lastEntryAt;
    thisRunsRecord.tailKnown = false;
    thisRunsRecord.extent = only ? 0 : thisRunsRecord.length;
    if (only) thisRunsRecord.headWritten = false;
  }
}

namespace {

void endRecordFile() {
  if (!thisRunsRecord.file.isOpen() || removeIfEmpty()) return;
  removeScratch();
  const std::size_t end = writeEnd();
  if (end == 0) stopUnwritable(platform::lastFailure().reason);
  const std::uint64_t length = thisRunsRecord.length + end;
  if (thisRunsRecord.extent > length && !platform::truncateTo(thisRunsRecord.file, length))
    stopUnwritable(platform::lastFailure().reason);
  keepHistoryWithinBound(*thisRunsRecord.state, thisRunsRecord.name, length);
  const bool closed = platform::closeFile(thisRunsRecord.file);
  const std::string shown = thisRunsRecord.state->shown;
  thisRunsRecord = ThisRunsRecord{};
  if (!closed) stopForLastFailure(Stop::WriteFailed, Failure::WriteRecord, shown);
}

}  // namespace

void endRecord() {
  endRecordFile();
  releaseRecordsLock();
}

}  // namespace vask
