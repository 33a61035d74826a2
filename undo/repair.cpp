#include "undo/repair.h"

#include <optional>
#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "platform/state_folder.h"
#include "record/record_lines.h"
#include "record/record_reader.h"
#include "record/run_history.h"
#include "undo/cut_write.h"
#include "undo/put_back.h"
#include "undo/rebuild.h"
#include "undo/rebuilt_old_content.h"

namespace vask {
namespace {

void sayRepaired(const RecordEntry& entry) {
  const std::string name = visibleText(entry.shown);
  write("The last run was cut off while writing " + name + "; " + name + " is back as it was before that run.\n");
}

void sayUndoFinished(const RecordEntry& entry) {
  const std::string name = visibleText(entry.shown);
  write("The last undo was cut off while putting back " + name + "; " + name + " is put back now.\n");
}

// The file cannot be reached at this start (held, its drive not there, an
// error): the record stays as the run left it, and the next start tries again.
void sayNotReached(std::string_view what, const RecordEntry& entry, const FileOfEntry& file) {
  write("The last " + std::string(what) + " was cut off while writing " + visibleText(entry.shown) +
        ", which cannot be opened: " + file.target.reason + "; the next start of vask tries again.\n");
}

// A record whose entries or notes do not read whole where no cut could
// have left them so: nothing is put back from it, and it stays for the
// user to see (--undo and --show refuse it, naming it).
void sayDamaged(const std::string& name) {
  sayFailure(Failure::ReadRecord, name, kRecordDamaged);
  write("Nothing is put back from it; it is left as it is.\n");
}

// The file holds neither its content from before the cut nor anything the
// cut could have left: changed since, it is left as it is, and its entry
// kept, so that --undo names it and leaves it too.
void sayChangedSince(std::string_view what, const RecordEntry& entry) {
  const std::string name = visibleText(entry.shown);
  write("The last " + std::string(what) + " was cut off while writing " + name + ", and " + name +
        " has changed since: it is left as it is.\n");
}

[[noreturn]] void stopUnreadable(const std::string& name) {
  stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, name);
}

// The scratch file beside the record, when it holds length bytes.
platform::OpenFile scratchHolding(const platform::StateFolder& state, const std::string& recordName,
                                  std::uint64_t length) {
  platform::RecordOpening opening = platform::openRecordFile(state.folder, scratchNameOf(recordName));
  if (!opening.file.isOpen() || platform::sizeOf(opening.file) < static_cast<std::int64_t>(length)) return {};
  return std::move(opening.file);
}

enum class LastEntry { Stays, Goes, NotReached };

// The file of the last entry of a run cut off: whether its entry stays (the
// file holds its whole new content) or goes (the file was left untouched, or
// has been put back), or the file cannot be reached now.
LastEntry repairRunFile(const platform::StateFolder& state, const std::string& recordName,
                        const platform::OpenFile& record, const RecordEntry& entry, const Flight& flight) {
  FileOfEntry file = lookAtFileOf(record, entry);
  if (file.now == FileNow::New) return LastEntry::Stays;
  if (file.now == FileNow::Unreachable) {
    sayNotReached("run", entry, file);
    return LastEntry::NotReached;
  }
  if (file.now != FileNow::Neither) return LastEntry::Goes;
  bool repaired = false;
  switch (entry.kind) {
    case EntryKind::Appended:
    case EntryKind::Created:
    case EntryKind::Creating:
      repaired = putBackWithoutContent(entry, file);
      break;
    case EntryKind::WrittenOver:
      switch (flight.kind) {
        case Flight::Kind::Content: {
          if (holdsContent(file.target.file, flight.content)) return LastEntry::Goes;  // untouched
          OldContentAt old(record, flight.at);
          if (!holdsWhatACutLeft(CutWrite::Run, record, entry, old, file.target.file)) {
            sayChangedSince("run", entry);
            return LastEntry::Stays;
          }
          repaired = writeOverWith(record, flight.at, flight.content.length, file);
          break;
        }
        case Flight::Kind::Scratch: {
          // Without the new content the old one cannot be rebuilt, nor the
          // file told: it is left as it is.
          platform::OpenFile scratch = scratchHolding(state, recordName, entry.newContent.length);
          if (!scratch.isOpen() || !holdsContent(scratch, entry.newContent)) {
            write("The last run was cut off while writing " + visibleText(entry.shown) +
                  ", and the scratch file that would put it back is gone from " + visibleText(state.shown) +
                  ": it is left as it is.\n");
            return LastEntry::Stays;
          }
          RebuiltOldContent old(record, entry, scratch, recordName, entry.shown);
          if (!holdsWhatACutLeft(CutWrite::Run, record, entry, old, file.target.file)) {
            sayChangedSince("run", entry);
            return LastEntry::Stays;
          }
          repaired =
              rebuildIntoFile(record, entry, &scratch, file.target.file) && platform::closeFile(file.target.file);
          break;
        }
        case Flight::Kind::None: {
          // The entry holds the whole old content, or its flight was never
          // written whole: then the file was never touched.
          if (!entry.holdsWholeOld) return LastEntry::Goes;
          RebuiltOldContent old(record, entry, record, recordName, entry.shown);  // no byte is kept from the file
          if (!holdsWhatACutLeft(CutWrite::Run, record, entry, old, file.target.file)) {
            sayChangedSince("run", entry);
            return LastEntry::Stays;
          }
          repaired = rebuildIntoFile(record, entry, nullptr, file.target.file) && platform::closeFile(file.target.file);
          break;
        }
      }
      break;
  }
  if (!repaired) stopForLastFailure(Stop::WriteFailed, Failure::Write, entry.shown);
  sayRepaired(entry);
  return LastEntry::Goes;
}

// Writes the end line at, and cuts the record after it.
void settleAt(const platform::OpenFile& record, std::uint64_t at, RecordVersion version) {
  const std::size_t end = writeEndLine(record, at, version);
  if (end == 0 || !platform::truncateTo(record, at + end)) stopProgram(Stop::WriteFailed);
}

// A run cut off: the file it was writing set right, its record ended where
// its whole entries end, for --undo; a record left with nothing to take back
// (no entry, or only names of chain files it never made) goes. False when
// the file cannot be reached now: everything stays for the next start.
// entries: how many whole entries hold something to take back.
bool endCutOffRun(const platform::StateFolder& state, const std::string& name, const platform::OpenFile& record,
                  RecordReader& reader, const std::optional<RecordEntry>& last, std::uint64_t lastAt,
                  std::uint64_t entries) {
  const std::uint64_t entriesEnd = reader.entriesEnd();
  const Flight flight = reader.flight();
  if (reader.failed()) stopUnreadable(name);
  const LastEntry fate = last ? repairRunFile(state, name, record, *last, flight) : LastEntry::Stays;
  if (fate == LastEntry::NotReached) return false;
  const std::uint64_t end = fate == LastEntry::Stays ? entriesEnd : lastAt;
  if (fate == LastEntry::Goes && last->kind != EntryKind::Creating) --entries;
  // Settled first: a start cut off after it finds nothing in flight, and
  // one cut off before it finds the file put back already.
  settleAt(record, end, reader.version());
  if (entries == 0) {
    // Then the scratch file: once the record is gone, no start would know
    // the scratch file was its own.
    platform::removeRecordFile(state.folder, scratchNameOf(name));
    platform::removeRecordFile(state.folder, name);
  }
  return true;
}

// The file an undo cut off was putting back: finished from its flight, or,
// when the undo had not touched it yet, its note goes. False when the file
// cannot be reached now.
bool finishCutOffUndo(const platform::StateFolder& state, const std::string& name, const platform::OpenFile& record,
                      const UndoNote& note, std::uint64_t noteEnd, const Flight& flight) {
  const std::uint64_t noteAt = note.at;
  RecordReader reader(record);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  for (std::uint64_t i = 0; i <= note.index; ++i)
    if (!reader.next(entry)) {
      if (reader.failed()) stopUnreadable(name);
      if (note.entryDigest) {
        sayDamaged(name);
        return false;
      }
      settleAt(record, noteAt, reader.version());
      return true;
    }
  // The note names its entry by digest: a note changed to name another
  // entry never puts that entry's file back with this one's content.
  if (note.entryDigest && *note.entryDigest != entry.digest) {
    sayDamaged(name);
    return false;
  }
  FileOfEntry file = lookAtFileOf(record, entry);
  if (file.now == FileNow::Unreachable) {
    sayNotReached("undo", entry, file);
    return false;
  }
  if (file.now == FileNow::New) {
    settleAt(record, noteAt, reader.version());
    return true;
  }
  if (file.now == FileNow::Neither && entry.kind == EntryKind::WrittenOver) {
    bool done = false;
    switch (flight.kind) {
      case Flight::Kind::Content: {
        if (holdsContent(file.target.file, flight.content)) {
          done = true;
          break;
        }
        OldContentAt old(record, flight.at);
        if (!holdsWhatACutLeft(CutWrite::Undo, record, entry, old, file.target.file)) {
          sayChangedSince("undo", entry);
          settleAt(record, noteEnd, reader.version());
          return true;
        }
        done = writeOverWith(record, flight.at, flight.content.length, file);
        break;
      }
      case Flight::Kind::Scratch: {
        platform::OpenFile scratch = scratchHolding(state, name, flight.content.length);
        if (!scratch.isOpen()) {
          write("The last undo was cut off while putting back " + visibleText(entry.shown) +
                ", and the scratch file that holds its old content is gone from " + visibleText(state.shown) +
                ": it is left as it is.\n");
          settleAt(record, noteEnd, reader.version());
          return true;
        }
        OldContentAt old(scratch, 0);
        if (!holdsWhatACutLeft(CutWrite::Undo, record, entry, old, file.target.file)) {
          sayChangedSince("undo", entry);
          settleAt(record, noteEnd, reader.version());
          return true;
        }
        done = writeOverWith(scratch, 0, flight.content.length, file);
        break;
      }
      case Flight::Kind::None:
        done = true;  // never touched: the flight was not written whole
        break;
    }
    if (!done) stopForLastFailure(Stop::WriteFailed, Failure::Write, entry.shown);
    if (flight.kind != Flight::Kind::None) sayUndoFinished(entry);
  }
  settleAt(record, flight.kind == Flight::Kind::None && entry.kind == EntryKind::WrittenOver ? noteAt : noteEnd,
           reader.version());
  return true;
}

void repairRecord(const platform::StateFolder& state, const RecordName& recordName) {
  const std::string& name = recordName.name;
  platform::RecordOpening opening = platform::openRecordFile(state.folder, name);
  // Locked elsewhere: a vask still going.
  if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) return;
  const platform::OpenFile& record = opening.file;
  const std::optional<RecordEnding> ending = recordEnding(record);
  if (!ending) stopUnreadable(name);
  if (*ending == RecordEnding::Damaged) {
    sayDamaged(name);
    return;
  }
  if (*ending == RecordEnding::Settled) {
    // A settled record needs no scratch file: one beside it was left by a
    // start or an undo stopped, or failing, between settling the record
    // and removing it, and would stay there for good.
    if (recordName.scratchBeside) platform::removeRecordFile(state.folder, scratchNameOf(name));
    return;
  }
  const std::int64_t size = platform::sizeOf(record);
  if (size < 0) stopUnreadable(name);
  RecordReader reader(record);
  RecordHead head;
  if (!reader.readHead(head)) {
    if (reader.failed()) stopUnreadable(name);
    // Cut off as it was made, or while the first file streamed into the
    // scratch file beside it: nothing was recorded, nothing touched. The
    // scratch file goes first, as no start would know it once the record
    // is gone.
    if (static_cast<std::uint64_t>(size) < kRecordHead.size()) {
      if (recordName.scratchBeside) platform::removeRecordFile(state.folder, scratchNameOf(name));
      platform::removeRecordFile(state.folder, name);
    }
    return;
  }
  std::optional<RecordEntry> last;
  std::uint64_t lastAt = reader.at(), entries = 0;
  RecordEntry entry;
  for (std::uint64_t at = reader.at(); reader.next(entry); at = reader.at()) {
    last = entry;
    lastAt = at;
    if (entry.kind != EntryKind::Creating) ++entries;
  }
  if (reader.failed()) stopUnreadable(name);
  bool settled = true;
  if (!reader.ended()) {
    settled = endCutOffRun(state, name, record, reader, last, lastAt, entries);
  } else {
    UndoNote note;
    std::optional<UndoNote> noted;
    std::uint64_t noteEnd = 0;
    Flight flight;
    while (reader.nextUndoNote(note)) {
      noted = note;
      noteEnd = reader.at();
      flight = reader.flight();
    }
    if (reader.failed()) stopUnreadable(name);
    if (reader.damaged()) {
      sayDamaged(name);
      return;
    }
    if (!noted || (flight.kind == Flight::Kind::None && reader.settledAfterNotes())) {
      // The end line after the entries or after the last note: nothing is
      // in flight, and only the cut after that line was not made.
      if (static_cast<std::uint64_t>(size) > reader.at() && !platform::truncateTo(record, reader.at()))
        stopProgram(Stop::WriteFailed);
    } else {
      settled = finishCutOffUndo(state, name, record, *noted, noteEnd, flight);
    }
  }
  if (settled) platform::removeRecordFile(state.folder, scratchNameOf(name));
}

}  // namespace

void repairCutOffRuns() {
  const platform::StateFolder& state = platform::stateFolder();
  if (!state.folder.isOpen()) return;  // a run that needs it says why
  for (const RecordName& record : recordsInOrder(state)) repairRecord(state, record);
}

}  // namespace vask
