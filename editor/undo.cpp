/*
 * Takes back the last run from its record. It picks the newest record that can be locked and has
 * an entry, asks for a yes with the counts of changed and created files, and checks that each file
 * to put back can be opened for writing. Then it notes each put-back in the record before doing
 * it, reports files changed since that run, removes the record and exits, with status 1 when any
 * file was left.
 */
#include "editor/undo.h"

#include <optional>
#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "editor/file_lock.h"
#include "editor/put_back.h"
#include "editor/record_reader.h"
#include "platform/process.h"
#include "platform/state_folder.h"

namespace vask {
namespace {

struct LastRecord {
  const platform::StateFolder* state = nullptr;
  std::string name;
  platform::OpenFile file;  // locked: a second undo waits for none, it finds it held
};

// The newest record of a run that is not going on, and that names a file.
std::optional<LastRecord> findLastRecord() {
  LastRecord last;
  last.state = &platform::stateFolder();
  if (!last.state->folder.isOpen()) return std::nullopt;
  std::string newest;
  for (const std::string& name : platform::namesInStateFolder(last.state->folder)) {
    // Names are compared as strings, so the newest is the greatest name with the record prefix and
    // suffix.
    if (!name.starts_with(kRecordPrefix) || !name.ends_with(kRecordSuffix) || name <= newest) continue;
    platform::RecordOpening opening = platform::openRecordFile(last.state->folder, name);
    // A record that cannot be opened, or whose lock is not taken here, is passed over.
    if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) continue;
    RecordReader reader(opening.file);
    RecordHead head;
    RecordEntry entry;
    // A record whose head or first entry cannot be read names no file and is passed over.
    if (!reader.readHead(head) || !reader.next(entry)) continue;
    newest = name;
    last.file = std::move(opening.file);
  }
  if (newest.empty()) return std::nullopt;
  last.name = newest;
  return last;
}

struct Counts {
  std::uint64_t changed = 0;
  std::uint64_t created = 0;
};

Counts countEntries(const platform::OpenFile& record) {
  Counts counts;
  RecordReader reader(record);
  RecordHead head;
  RecordEntry entry;
  if (!reader.readHead(head)) return counts;
  while (reader.next(entry)) {
    // Creating entries count for nothing; Created counts as created and every other kind as
    // changed.
    if (entry.kind == EntryKind::Creating) continue;
    ++(entry.kind == EntryKind::Created ? counts.created : counts.changed);
  }
  return counts;
}

// files(1) gives "1 file", files(3) gives "3 files".
std::string files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

void askToGoOn(const RecordHead& head, Counts counts) {
  write("The last run, at " + platform::localTimeText(head.time) + ", in the folder \"" + visibleText(head.folder) +
        "\", file type \"" + visibleText(head.fileType) + "\", changed " + files(counts.changed) + " and created " +
        files(counts.created) + ".\nTake it back (y/n)? ");
  // Any character other than y, Y, n or N is ignored and read again; n ends the process with
  // nothing changed.
  for (;;) {
    char answer = readCharacter();
    if (answer == 'y' || answer == 'Y') return;
    if (answer == 'n' || answer == 'N') {
      write("\nNothing was changed.\n");
      platform::exitProcess(kStatusOk);
    }
  }
}

// Every file that will be put back must be writable before the first is.
void checkEveryFileCanBeWritten(const platform::OpenFile& record) {
  RecordReader reader(record);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  startFilesStep("checked");
  for (std::uint64_t checked = 0; reader.next(entry); reportDone(++checked)) {
    if (entry.kind == EntryKind::Created || entry.kind == EntryKind::Creating) continue;
    platform::EditTarget target = platform::checkForEditing(entry.path, true);
    if (target.outcome == platform::EditOpen::Opened) continue;
    // A file gone, or no longer one vask may follow a link to, is left at its turn.
    if (target.outcome == platform::EditOpen::ForeignLink || target.reason == "No such file or directory") continue;
    stopProgram(Stop::OpenFailed, "Cannot open " + entry.path.text() + " for writing: " + target.reason);
  }
  endStep();
}

// Before a file is put back, the record says so: an undo cut off is then
// finished by the next start, which knows which file it was writing.
void noteUndoOf(const platform::OpenFile& record, std::uint64_t& noteAt, std::uint64_t index) {
  const std::string note = std::string(kUndoNote) + std::to_string(index) + "\n";
  const std::string_view pieces[] = {note};
  if (!platform::writeAllAt(record, pieces, noteAt)) stopProgram(Stop::WriteFailed);
  // Notes follow one another after the last entry, as noteAt moves past each one.
  noteAt += note.size();
}

enum class PutBack { Done, Changed };

PutBack putBack(const platform::OpenFile& record, const RecordEntry& entry, std::uint64_t& noteAt,
                std::uint64_t index) {
  FileOfEntry file = lookAtFileOf(record, entry);
  switch (file.now) {
    case FileNow::New:
      noteUndoOf(record, noteAt, index);
      if (!putBackOld(record, entry, file)) stopProgram(Stop::WriteFailed);
      return PutBack::Done;
    case FileNow::Old:
      // The file already holds its old content, so it counts as put back without a note.
      return PutBack::Done;
    case FileNow::Neither:
    case FileNow::Changed:
    case FileNow::Elsewhere:
      break;
  }
  // A file neither as the run left it nor as it was is left alone.
  return PutBack::Changed;
}

}  // namespace

void undoLastRun() {
  std::optional<LastRecord> last = findLastRecord();
  if (!last) {
    write("Nothing to undo.\n");
    platform::exitProcess(kStatusOk);
  }
  RecordReader reader(last->file);
  RecordHead head;
  reader.readHead(head);
  askToGoOn(head, countEntries(last->file));
  checkEveryFileCanBeWritten(last->file);

  int status = kStatusOk;
  RecordEntry entry;
  // A second reader walks every entry only to find where the entries end, the place the first note
  // goes.
  RecordReader notes(last->file);
  RecordHead ignored;
  notes.readHead(ignored);
  while (notes.next(entry)) {
  }
  std::uint64_t noteAt = notes.at();
  // index counts Creating entries too, since continue still increments it, so it stays the entry's
  // position in the record.
  for (std::uint64_t index = 0; reader.next(entry); ++index) {
    if (entry.kind == EntryKind::Creating) continue;  // its C entry follows when it was made
    switch (putBack(last->file, entry, noteAt, index)) {
      case PutBack::Done:
        write("\nPut back " + visibleText(entry.path.text()));
        break;
      case PutBack::Changed:
        write("\nLeft as it is: " + visibleText(entry.path.text()) + " has changed since that run");
        status = 1;
        break;
    }
    // An interrupt stops between files, after the note and the put-back of the file in hand.
    stopIfInterrupted();
  }
  // The record goes only after every entry had its turn.
  platform::removeRecordFile(last->state->folder, last->name);
  write("\n");
  platform::exitProcess(status);
}

}  // namespace vask
