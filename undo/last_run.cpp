/*
 * Finds the newest record in the state folder that still has files to put back and describes its
 * run for the undo's question and the show's head. findLastRecord lists the records under the
 * records lock and opens and locks each one from newest to oldest, checking that its ending is
 * settled. readRecord then walks the record's entries and the undo notes after them, filling
 * putBack and the changed and created counts. describedFiles reads the same record again from its
 * head and relies on putBack from that walk to skip the entries already put back.
 */
#include "undo/last_run.h"

#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "platform/process.h"
#include "record/record_format.h"
#include "record/records_lock.h"
#include "record/run_history.h"

namespace vask {
namespace {

// The reason given is the system's last failure, so this is called right after the failed read.
[[noreturn]] void stopUnreadable(const RecordToTakeBack& taken) {
  stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, taken.name);
}

[[noreturn]] void stopUnreadable(const RecordToTakeBack& taken, std::string_view reason) {
  stopProgram(Stop::ReadFailed, Failure::ReadRecord, taken.name, reason);
}

// What a record holds for an undo: files to put back, none (every file put
// back or left), or nothing it can be trusted for.
// A record of another version of vask is left alone, as the history leaves it.
enum class RecordFound { ToTakeBack, Finished, Damaged, OfAnotherVersion };

// A record counts as another version's when its head has the shared prefix but is neither the
// current head nor the earlier one still read; a failed read counts as not, so the caller takes
// the record for damaged.
bool isOfAnotherVersion(const platform::OpenFile& record) {
  constexpr std::string_view kAnyVersion = "vask-record ";
  char start[32] = {};
  const std::int64_t got = platform::readFullyAt(record, start, kRecordHead.size(), 0);
  if (got < 0) return false;
  const std::string_view head(start, static_cast<std::size_t>(got));
  return head.starts_with(kAnyVersion) && head != kRecordHead && head != kRecordHeadBefore;
}

RecordFound readRecord(RecordToTakeBack& taken) {
  RecordReader reader(taken.file);
  if (!reader.readHead(taken.head)) {
    if (reader.failed()) stopUnreadable(taken);
    return isOfAnotherVersion(taken.file) ? RecordFound::OfAnotherVersion : RecordFound::Damaged;
  }
  RecordEntry entry;
  std::vector<EntryKind> kinds;
  std::vector<std::uint64_t> digests;  // what the undo's notes name the entries by
  // The first pass keeps each entry's kind and digest, so the undo notes that follow the entries
  // can be checked against them by index.
  while (reader.next(entry)) {
    kinds.push_back(entry.kind);
    digests.push_back(entry.digest);
  }
  if (reader.failed()) stopUnreadable(taken);
  if (reader.damaged()) stopDamagedRecord(taken.name);
  // Settled, yet its entries do not reach its end: one is damaged.
  if (!reader.ended()) return RecordFound::Damaged;
  // Only a record whose entries reach its end gets here, so ended is set only then.
  taken.ended = true;
  taken.putBack.assign(kinds.size(), false);
  UndoNote note;
  while (reader.nextUndoNote(note)) {
    // A note with a digest must name an existing entry with that same digest, or the record is
    // damaged; a note without one whose index is past the entries marks nothing.
    if (note.entryDigest && (note.index >= kinds.size() || *note.entryDigest != digests[note.index]))
      stopDamagedRecord(taken.name);
    if (note.index < kinds.size()) taken.putBack[note.index] = true;
    reader.flight();
  }
  if (reader.failed()) stopUnreadable(taken);
  if (reader.damaged()) stopDamagedRecord(taken.name);
  // The reader now stands after the last note, and the next undo appends its own note there.
  taken.noteAt = reader.at();
  // Entries already put back and Creating entries are not counted. For example, kinds WrittenOver,
  // Created, Creating, Appended with only the first put back give changed 1 and created 1.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (taken.putBack[i] || kinds[i] == EntryKind::Creating) continue;
    ++(kinds[i] == EntryKind::Created ? taken.created : taken.changed);
  }
  // Finished when every counted entry was put back, or none was counted.
  return taken.changed + taken.created > 0 ? RecordFound::ToTakeBack : RecordFound::Finished;
}

// files(1) is "1 file" and files(3) is "3 files".
std::string files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::string methodNamed(const RecordToTakeBack& taken) {
  return taken.head.method.empty() ? "method not recorded" : "method \"" + visibleText(taken.head.method) + "\"";
}

// Files named before the undo's question; more are counted.
constexpr std::size_t kNamedFiles = 10;

}  // namespace

std::string describedRun(const RecordToTakeBack& taken, MethodNamed named) {
  std::string text = "The last run, at " + platform::localTimeText(taken.head.time) + ", in the folder \"" +
                     visibleText(taken.head.folder) + "\", file type \"" + visibleText(taken.head.fileType) + "\", ";
  switch (named) {
    case MethodNamed::No:
      break;
    case MethodNamed::Yes:
      text += methodNamed(taken) + ", ";
      break;
  }
  return text + "changed " + files(taken.changed) + " and created " + files(taken.created) + ".";
}

// Entries are read again in the record's order, so index matches putBack's index. With 13 files
// left, 10 are named and "and 3 more" follows.
std::string describedFiles(const RecordToTakeBack& taken) {
  std::string text = "Its " + methodNamed(taken) + ".\nIts " + files(taken.changed + taken.created) + ":";
  RecordReader reader(taken.file);
  RecordHead head;
  RecordEntry entry;
  if (!reader.readHead(head)) stopUnreadable(taken);
  std::size_t named = 0;
  // The loop stops once kNamedFiles are named, so later entries are never read or checked.
  for (std::uint64_t index = 0; named < kNamedFiles && reader.next(entry); ++index) {
    if (taken.putBack[index] || entry.kind == EntryKind::Creating) continue;
    text += "\n  " + visibleText(entry.shown);
    ++named;
  }
  if (reader.failed()) stopUnreadable(taken);
  if (taken.changed + taken.created > named)
    text += "\n  and " + std::to_string(taken.changed + taken.created - named) + " more";
  return text + "\n";
}

std::optional<RecordToTakeBack> findLastRecord(FinishedRecord finished) {
  const platform::StateFolder& state = platform::stateFolder();
  // A missing state folder is not a failure and yields none; any other folder that cannot be
  // opened stops.
  if (!state.folder.isOpen() && !state.missing)
    stopProgram(Stop::OpenFailed, Failure::ReadRecords, state.shown, state.error);
  if (state.missing) return std::nullopt;
  holdRecordsLock(state, LockTaker::UndoOrShow);
  std::vector<RecordName> records = recordsInOrder(state);
  // Strictly newest first: a record that cannot be read, or whose run or
  // undo was cut off and is not set right yet, is never passed over for an
  // older one, which would then be taken back over files it still holds.
  for (std::size_t i = records.size(); i-- > 0;) {
    RecordToTakeBack taken;
    taken.state = &state;
    taken.name = records[i].name;
    platform::RecordOpening opening = platform::openRecordFile(state.folder, taken.name);
    if (!opening.file.isOpen()) stopUnreadable(taken, opening.error);
    // A record locked by another program stops the search rather than being skipped, so an older
    // record is never taken while it is held.
    switch (opening.lock) {
      case platform::LockAttempt::Locked:
        break;
      case platform::LockAttempt::HeldElsewhere:
        stopUnreadable(taken, "another program holds it");
      case platform::LockAttempt::Failed:
        stopUnreadable(taken, opening.error);
    }
    taken.file = std::move(opening.file);
    const std::optional<RecordEnding> ending = recordEnding(taken.file);
    if (!ending) stopUnreadable(taken);
    if (*ending == RecordEnding::Damaged) stopDamagedRecord(taken.name);
    // Open means the run or undo was cut off; stopping here keeps the newest-first rule.
    if (*ending == RecordEnding::Open)
      stopProgram(Stop::OpenFailed, "The record " + taken.name +
                                        " is of a run or an undo cut off and not set right yet (see above): "
                                        "no other run is taken back or shown before it is; the next start of "
                                        "vask tries again.");
    switch (readRecord(taken)) {
      case RecordFound::ToTakeBack:
        // earlier is i, the count of records older than this one in the list.
        taken.earlier = i;
        return taken;
      case RecordFound::Damaged:
        stopUnreadable(taken, "it is damaged, or not a record of this vask's; it is kept as it is");
      case RecordFound::OfAnotherVersion:
        // A record of another version is neither taken nor removed; the search goes on to the
        // older one.
        continue;
      case RecordFound::Finished:
        break;
    }
    // A finished record is closed before it is removed, then the search goes on to the older one;
    // with Keep it stays.
    if (finished == FinishedRecord::Remove) {
      platform::closeFile(taken.file);
      platform::removeRecordFile(state.folder, taken.name);
    }
  }
  // None when every record was finished or of another version, or there were no records.
  return std::nullopt;
}

}  // namespace vask
