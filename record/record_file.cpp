#include "record/run_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "dialogue/stops.h"
#include "record/record_format.h"
#include "record/record_lines.h"
#include "record/run_history.h"
#include "platform/process.h"
#include "platform/state_folder.h"

namespace vask {
namespace {

// An entry is gathered here and written with its flight in one write; only a
// script larger than this goes to the record in more than one.
constexpr std::size_t kPendingCapacity = 1 << 16;
char pending[kPendingCapacity];
std::size_t pendingLength = 0;

struct Piece {
  std::string bytes;
  Digest digest;
};

struct ThisRunsRecord {
  const platform::StateFolder* state = nullptr;
  platform::OpenFile file;
  std::string name;
  std::string head;  // written with the first entry
  bool headWritten = false;
  std::uint64_t length = 0;       // where the whole entries end
  std::uint64_t lastEntryAt = 0;  // where the last whole entry begins
  std::uint64_t flushed = 0;      // bytes of the entry being made already in the record
  std::uint64_t extent = 0;       // how far the record file reaches (a flight may lie past length)
  DigestBuilder entryDigest;
  bool inFlight = false;  // the file of the last entry is being written over
  bool flightNeedsScratch = false;
  platform::OpenFile scratch;
  std::string scratchName;
  std::array<Piece, kMostPieces> pieces;
  std::size_t pieceCount = 0;
};
ThisRunsRecord record;

[[noreturn]] void stopUnwritable(std::string_view reason) {
  stopProgram(Stop::WriteFailed,
              "Cannot write the record of this run in " + record.state->shown + ": " + std::string(reason));
}

// The record takes the next number after every record there: two runs begun
// at once never take the same, since the name is created exclusively.
// Empty, or why it could not be made.
std::string createRecordFile() {
  std::vector<RecordName> records = recordsInOrder(*record.state);
  std::uint64_t number = records.empty() ? 1 : records.back().number + 1;
  for (int attempt = 0;; ++attempt, ++number) {
    record.name = recordNameOf(number);
    platform::RecordCreation creation = platform::createRecordFile(record.state->folder, record.name);
    if (creation.file.isOpen()) {
      record.file = std::move(creation.file);
      break;
    }
    if (attempt == 100) return creation.error;
  }
  record.length = record.head.size();
  record.lastEntryAt = record.length;
  return {};
}

void openRecord(const platform::SystemPath* removeOnFailure) {
  if (record.file.isOpen()) return;
  record.state = &platform::stateFolderMadeIfMissing();
  std::string error = record.state->folder.isOpen() ? createRecordFile() : record.state->error;
  if (!error.empty()) {
    if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
    stopUnwritable(error);
  }
}

// Writes the pieces at the entry's place (with the record's head before the
// first entry); stops when they cannot be written.
void writeAtEntry(std::span<const std::string_view> pieces, const platform::SystemPath* removeOnFailure = nullptr) {
  std::array<std::string_view, 8> all;
  std::size_t count = 0;
  std::uint64_t at = record.length + record.flushed;
  if (!record.headWritten) {
    all[count++] = record.head;
    at = 0;
  }
  std::uint64_t bytes = 0;
  for (std::string_view piece : pieces) {
    all[count++] = piece;
    bytes += piece.size();
  }
  if (!platform::writeAllAt(record.file, std::span(all.data(), count), at)) {
    platform::FailureCause cause = platform::lastFailure();  // not the removal's
    if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
    stopUnwritable(cause.reason);
  }
  if (!record.headWritten) bytes += record.head.size();
  record.headWritten = true;
  record.extent = std::max(record.extent, at + bytes);
}

void flushPending() {
  const std::string_view piece[] = {{pending, pendingLength}};
  writeAtEntry(piece);
  record.flushed += pendingLength;
  pendingLength = 0;
}

// Bytes of the entry being made, which its digest covers.
void put(std::string_view bytes) {
  record.entryDigest.add(bytes);
  while (!bytes.empty()) {
    if (pendingLength == kPendingCapacity) flushPending();
    const std::size_t part = std::min(bytes.size(), kPendingCapacity - pendingLength);
    std::memcpy(pending + pendingLength, bytes.data(), part);
    pendingLength += part;
    bytes.remove_prefix(part);
  }
}

void beginEntry(EntryKind kind, const FileOnRecord& file, std::uint64_t oldLength,
                const platform::SystemPath* removeOnFailure = nullptr) {
  openRecord(removeOnFailure);
  record.inFlight = false;
  record.flightNeedsScratch = false;
  record.flushed = 0;
  record.entryDigest = DigestBuilder();
  pendingLength = 0;
  put(entryLine(kind, file.path.text(), file.shown, file.identity, oldLength));
}

// The entry's closing line, then its flight, in the write that ends it.
void endEntry(const Digest& newContent, std::span<const std::string_view> flight = {},
              const platform::SystemPath* removeOnFailure = nullptr) {
  put(closingStart(newContent));
  const Digest entry = record.entryDigest.finish();
  const std::string end = closingEnd(entry);
  std::array<std::string_view, 4> pieces;
  std::size_t count = 0;
  if (pendingLength + end.size() > kPendingCapacity) flushPending();
  std::memcpy(pending + pendingLength, end.data(), end.size());
  pendingLength += end.size();
  pieces[count++] = {pending, pendingLength};
  for (std::string_view piece : flight) pieces[count++] = piece;
  writeAtEntry(std::span(pieces.data(), count), removeOnFailure);
  record.lastEntryAt = record.length;
  record.length += record.flushed + pendingLength;
  record.flushed = 0;
  pendingLength = 0;
  record.inFlight = !flight.empty();
}

char digits[24];
std::string_view decimal(std::uint64_t value) {
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return {at, static_cast<std::size_t>(end - at)};
}

void putStep(ScriptStep step, std::uint64_t count, char after) {
  const char kind = static_cast<char>(step);
  put({&kind, 1});
  put(decimal(count));
  put({&after, 1});
}

// The rewrite's changes as the script's steps: runs of kept and inserted
// bytes are counted, removed bytes kept as they are.
class ScriptOfRewrite final : public EditLog {
 public:
  void start() {
    step_ = ScriptStep::Kept;
    count_ = 0;
  }
  void kept(std::uint64_t length) override { count(ScriptStep::Kept, length); }
  void inserted(std::string_view bytes) override { count(ScriptStep::Inserted, bytes.size()); }
  void removed(std::string_view bytes) override {
    finish();
    putStep(ScriptStep::Removed, bytes.size(), ':');
    put(bytes);
  }
  void finish() {
    if (count_ > 0) putStep(step_, count_, ';');
    count_ = 0;
  }

 private:
  void count(ScriptStep step, std::uint64_t length) {
    if (step != step_) {
      finish();
      step_ = step;
    }
    count_ += length;
  }
  ScriptStep step_ = ScriptStep::Kept;
  std::uint64_t count_ = 0;
};
ScriptOfRewrite script;

// The index of the piece, written into the entry being made when it is new.
std::size_t pieceIndexOf(std::span<const std::string_view> parts) {
  std::uint64_t length = 0;
  for (std::string_view part : parts) length += part.size();
  for (std::size_t index = 0; index < record.pieceCount; ++index) {
    const std::string& bytes = record.pieces[index].bytes;
    if (bytes.size() != length) continue;
    std::size_t at = 0;
    bool same = true;
    for (std::string_view part : parts) {
      same = same && bytes.compare(at, part.size(), part) == 0;
      at += part.size();
    }
    if (same) return index;
  }
  return kMostPieces;
}

void removeScratch() {
  if (!record.scratch.isOpen()) return;
  platform::closeFile(record.scratch);
  platform::removeRecordFile(record.state->folder, record.scratchName);
}

// A record whose every entry was withdrawn goes, and the record of the run
// before stays the one --undo takes back. True when it went.
bool removeIfEmpty() {
  if (record.length != record.head.size()) return false;
  removeScratch();
  platform::closeFile(record.file);
  platform::removeRecordFile(record.state->folder, record.name);
  record = ThisRunsRecord{};
  return true;
}

// On any way out: a run stopped between two files leaves its record settled,
// for no file is half written; one stopped while a file was written over
// leaves the flight for the next start.
void settleAtExit() {
  if (!record.file.isOpen() || removeIfEmpty()) return;
  if (record.inFlight) {
    if (!record.flightNeedsScratch) removeScratch();
    return;
  }
  removeScratch();
  const std::string_view end[] = {kRecordEnd};
  if (record.headWritten && platform::writeAllAt(record.file, end, record.length) &&
      record.extent > record.length + kRecordEnd.size())
    platform::truncateTo(record.file, record.length + kRecordEnd.size());
}

}  // namespace

void startRecord(std::string_view folderTyped, std::string_view fileType, std::string_view method) {
  record = ThisRunsRecord{};
  record.head = std::string(kRecordHead);
  record.head += "time " + std::to_string(platform::nanosecondsNow() / 1000000000u) + "\n";
  record.head += "folder " + counted(folderTyped) + "\n";
  record.head += "type " + counted(fileType) + "\n";
  record.head += "method " + counted(method) + "\n";
  platform::callAtExit(settleAtExit);
}

EditLog& beginRewriteEntry(const FileOnRecord& file, std::uint64_t oldLength) {
  beginEntry(EntryKind::WrittenOver, file, oldLength);
  script.start();
  return script;
}

void endRewriteInMemory(std::string_view oldContent, const Digest& newContent) {
  script.finish();
  const std::string_view old[] = {oldContent};
  const std::string flight = contentFlight(digestOf(old));
  const std::string_view pieces[] = {flight, oldContent};
  endEntry(newContent, pieces);
}

const platform::OpenFile& streamScratch() {
  if (!record.scratch.isOpen()) {
    openRecord(nullptr);
    record.scratchName = scratchNameOf(record.name);
    platform::removeRecordFile(record.state->folder, record.scratchName);  // one left by a run cut off
    platform::RecordCreation creation = platform::createRecordFile(record.state->folder, record.scratchName);
    if (!creation.file.isOpen())
      stopProgram(Stop::OpenFailed, "Cannot create the scratch file in " + record.state->shown + ": " + creation.error);
    record.scratch = std::move(creation.file);
  }
  return record.scratch;
}

std::string streamScratchPath() { return record.state->shown + "/" + record.scratchName; }

void stopOnStreamScratchWriteError() {
  platform::FailureCause cause = platform::lastFailure();
  stopProgram(Stop::WriteFailed, cause.noRoom ? Failure::ScratchFull : Failure::ScratchWrite, record.state->shown,
              cause.reason);
}

void endRewriteStreamed(const Digest& newContent) {
  script.finish();
  const std::string flight = scratchFlight(record.scratchName, newContent);
  const std::string_view pieces[] = {flight};
  endEntry(newContent, pieces);
  record.flightNeedsScratch = true;
}

void recordReplaced(const FileOnRecord& file, const platform::OpenFile& source, std::uint64_t oldLength,
                    const Digest& newContent) {
  beginEntry(EntryKind::WrittenOver, file, oldLength);
  putStep(ScriptStep::Removed, oldLength, ':');
  if (oldLength <= kPendingCapacity - pendingLength) {
    // Read where the entry is gathered: one read, and the entry one write.
    const std::int64_t got = platform::readFullyAt(source, pending + pendingLength, oldLength, 0);
    if (got != static_cast<std::int64_t>(oldLength))
      stopForLastFailure(Stop::ReadFailed, Failure::Read, file.path.text());
    record.entryDigest.add({pending + pendingLength, oldLength});
    pendingLength += oldLength;
  } else {
    flushPending();
    std::uint64_t copied = 0;
    if (platform::copyRange(source, 0, record.file, record.length + record.flushed, oldLength, copied) !=
        platform::CopyOutcome::Done)
      stopUnwritable(platform::lastFailure().reason);
    // The digest of the bytes as the record holds them, added as if put.
    if (!addFileTo(record.entryDigest, record.file, record.length + record.flushed, oldLength))
      stopUnwritable(platform::lastFailure().reason);
    record.flushed += oldLength;
    record.extent = std::max(record.extent, record.length + record.flushed);
  }
  putStep(ScriptStep::Inserted, newContent.length, ';');
  endEntry(newContent);
  // The entry holds the whole old content: nothing more is needed to put
  // the file back, whatever a cut-off write leaves in it.
  record.inFlight = true;
}

void recordAppend(const FileOnRecord& file, std::uint64_t oldLength, std::span<const std::string_view> appended) {
  std::size_t index = pieceIndexOf(appended);
  openRecord(nullptr);
  record.flushed = 0;
  record.entryDigest = DigestBuilder();
  pendingLength = 0;
  if (index == kMostPieces) {
    Piece piece;
    for (std::string_view part : appended) piece.bytes += part;
    piece.digest = digestOf(appended);
    index = record.pieceCount < kMostPieces ? record.pieceCount++ : kMostPieces - 1;
    record.pieces[index] = std::move(piece);
    put("p");
    put(decimal(index));
    put(" ");
    put(counted(record.pieces[index].bytes));
    put("\n");
  }
  put(entryLine(EntryKind::Appended, file.path.text(), file.shown, file.identity, oldLength));
  putStep(ScriptStep::Piece, index, ';');
  record.inFlight = false;
  endEntry(record.pieces[index].digest);
}

void recordCreating(const platform::SystemPath& path, std::string_view shown) {
  beginEntry(EntryKind::Creating, FileOnRecord{path, {}, shown}, 0);
  endEntry(Digest{});
}

void recordCreated(const FileOnRecord& file, const Digest& newContent) {
  beginEntry(EntryKind::Created, file, 0, &file.path);
  endEntry(newContent, {}, &file.path);
}

void fileWritten() { record.inFlight = false; }

void withdrawLastEntry() {
  if (!record.file.isOpen()) return;
  record.inFlight = false;
  // The only entry: the record is emptied, its head written again with the
  // next entry; one left with no entry goes when the run ends.
  const bool only = record.lastEntryAt == record.head.size();
  if (platform::truncateTo(record.file, only ? 0 : record.lastEntryAt)) {
    record.length = record.lastEntryAt;
    record.extent = only ? 0 : record.length;
    if (only) record.headWritten = false;
  }
}

void endRecord() {
  if (!record.file.isOpen() || removeIfEmpty()) return;
  removeScratch();
  const std::string_view end[] = {kRecordEnd};
  if (!platform::writeAllAt(record.file, end, record.length)) stopUnwritable(platform::lastFailure().reason);
  const std::uint64_t length = record.length + kRecordEnd.size();
  if (record.extent > length && !platform::truncateTo(record.file, length))
    stopUnwritable(platform::lastFailure().reason);
  keepHistoryWithinBound(*record.state, record.name, length);
  const bool closed = platform::closeFile(record.file);
  const std::string shown = record.state->shown;
  record = ThisRunsRecord{};
  if (!closed)
    stopProgram(Stop::WriteFailed,
                "Cannot write the record of this run in " + shown + ": " + platform::lastFailure().reason);
}

}  // namespace vask
