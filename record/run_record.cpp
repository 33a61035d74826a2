#include "record/run_record.h"

#include <cstring>
#include <string>

#include "dialogue/stops.h"
#include "record/record_file.h"
#include "record/record_lines.h"

namespace vask {
namespace {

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
  putInEntry({&kind, 1});
  putInEntry(decimal(count));
  putInEntry({&after, 1});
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
    putInEntry(bytes);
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
  for (std::size_t index = 0; index < thisRunsRecord.pieceCount; ++index) {
    const std::string& bytes = thisRunsRecord.pieces[index].bytes;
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

}  // namespace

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

// What was flushed of it lies past the whole entries, where the next entry
// is written, and a record cut off there is read up to its whole entries.
void abandonRewriteEntry() {
  pendingLength = 0;
  thisRunsRecord.flushed = 0;
  thisRunsRecord.inFlight = false;
}

void endRewriteStreamed(const Digest& newContent) {
  script.finish();
  const std::string flight = scratchFlight(thisRunsRecord.scratchName, newContent);
  const std::string_view pieces[] = {flight};
  endEntry(newContent, pieces);
  thisRunsRecord.flightNeedsScratch = true;
}

void recordReplaced(const FileOnRecord& file, const platform::OpenFile& source, std::uint64_t oldLength,
                    const Digest& newContent) {
  beginEntry(EntryKind::WrittenOver, file, oldLength);
  putStep(ScriptStep::Removed, oldLength, ':');
  if (oldLength <= kPendingCapacity - pendingLength) {
    // Read where the entry is gathered: one read, and the entry one write.
    const std::int64_t got = platform::readFullyAt(source, pendingBytes + pendingLength, oldLength, 0);
    if (got != static_cast<std::int64_t>(oldLength))
      stopForLastFailure(Stop::ReadFailed, Failure::Read, file.path.text());
    thisRunsRecord.entryDigest.add({pendingBytes + pendingLength, oldLength});
    pendingLength += oldLength;
  } else {
    flushPending();
    std::uint64_t copied = 0;
    if (platform::copyRange(source, 0, thisRunsRecord.file, thisRunsRecord.length + thisRunsRecord.flushed, oldLength,
                            copied) != platform::CopyOutcome::Done)
      stopUnwritable(platform::lastFailure().reason);
    // The digest of the bytes as the record holds them, added as if put.
    if (!addFileTo(thisRunsRecord.entryDigest, thisRunsRecord.file, thisRunsRecord.length + thisRunsRecord.flushed,
                   oldLength))
      stopUnwritable(platform::lastFailure().reason);
    thisRunsRecord.flushed += oldLength;
    thisRunsRecord.extent = std::max(thisRunsRecord.extent, thisRunsRecord.length + thisRunsRecord.flushed);
  }
  putStep(ScriptStep::Inserted, newContent.length, ';');
  endEntry(newContent);
  // The entry holds the whole old content: nothing more is needed to put
  // the file back, whatever a cut-off write leaves in it.
  thisRunsRecord.inFlight = true;
}

void recordAppend(const FileOnRecord& file, std::uint64_t oldLength, std::span<const std::string_view> appended) {
  std::size_t index = pieceIndexOf(appended);
  openRecord(nullptr);
  thisRunsRecord.flushed = 0;
  thisRunsRecord.entryDigest = DigestBuilder();
  pendingLength = 0;
  if (index == kMostPieces) {
    Piece piece;
    for (std::string_view part : appended) piece.bytes += part;
    piece.digest = digestOf(appended);
    index = thisRunsRecord.pieceCount < kMostPieces ? thisRunsRecord.pieceCount++ : kMostPieces - 1;
    thisRunsRecord.pieces[index] = std::move(piece);
    putInEntry("p");
    putInEntry(decimal(index));
    putInEntry(" ");
    putInEntry(counted(thisRunsRecord.pieces[index].bytes));
    putInEntry("\n");
  }
  putInEntry(entryLine(EntryKind::Appended, file.path.text(), file.shown, file.identity, oldLength));
  putStep(ScriptStep::Piece, index, ';');
  thisRunsRecord.inFlight = false;
  endEntry(thisRunsRecord.pieces[index].digest);
}

void recordCreating(const platform::SystemPath& path, std::string_view shown) {
  beginEntry(EntryKind::Creating, FileOnRecord{path, {}, shown}, 0);
  endEntry(Digest{});
}

void recordCreated(const FileOnRecord& file, const Digest& newContent) {
  beginEntry(EntryKind::Created, file, 0, &file.path);
  endEntry(newContent, {}, &file.path);
}

}  // namespace vask
