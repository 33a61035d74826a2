#include "editor/undo.h"

#include <optional>
#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"
#include "editor/file_lock.h"
#include "editor/record_reader.h"
#include "editor/write_over.h"
#include "platform/process.h"
#include "platform/state_folder.h"

namespace vask {
namespace {

struct LastRecord {
  platform::StateFolder state;
  std::string name;
  platform::OpenFile file;  // locked: a second undo waits for none, it finds it held
};

// The newest record of a run that is not going on, and that names a file.
std::optional<LastRecord> findLastRecord() {
  LastRecord last;
  last.state = platform::openStateFolder();
  if (!last.state.folder.isOpen()) return std::nullopt;
  std::string newest;
  for (const std::string& name : platform::namesInStateFolder(last.state.folder)) {
    if (!name.starts_with(kRecordPrefix) || !name.ends_with(kRecordSuffix) || name <= newest) continue;
    platform::RecordOpening opening = platform::openRecordFile(last.state.folder, name);
    if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) continue;
    RecordReader reader(opening.file);
    RecordHead head;
    RecordEntry entry;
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
  while (reader.next(entry)) ++(entry.kind == EntryKind::Created ? counts.created : counts.changed);
  return counts;
}

std::string files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

void askToGoOn(const RecordHead& head, Counts counts) {
  write("The last run, at " + platform::localTimeText(head.time) + ", in the folder \"" + head.folder +
        "\", file type \"" + head.fileType + "\", changed " + files(counts.changed) + " and created " +
        files(counts.created) + ".\nTake it back (y/n)? ");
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
  while (reader.next(entry)) {
    if (entry.kind == EntryKind::Created) continue;
    platform::EditTarget target = platform::checkForEditing(entry.path, true);
    if (target.outcome == platform::EditOpen::Opened) continue;
    // A file gone, or no longer one vask may follow a link to, is left at its turn.
    if (target.outcome == platform::EditOpen::ForeignLink || target.reason == "No such file or directory") continue;
    stopProgram(Stop::OpenFailed, "Cannot open " + entry.path.text() + " for writing: " + target.reason);
  }
}

enum class PutBack { Done, Changed };

// Whether the open file still holds exactly what the run wrote.
bool holdsWhatTheRunWrote(const platform::OpenFile& file, const RecordEntry& entry, std::uint64_t length) {
  std::uint64_t from = entry.kind == EntryKind::Appended ? entry.oldLength : 0;
  if (length != from + entry.newContent.length) return false;
  std::optional<Digest> now = digestOfFile(file, from, entry.newContent.length);
  if (!now) stopProgram(Stop::ReadFailed);
  return *now == entry.newContent;
}

PutBack putBack(const platform::OpenFile& record, const RecordEntry& entry) {
  const std::string& name = entry.path.text();
  platform::EditTarget target = platform::openForEditing(entry.path);
  if (target.outcome != platform::EditOpen::Opened) return PutBack::Changed;
  if (target.identity != entry.identity) return PutBack::Changed;
  std::optional<platform::FileExtent> extent = extentOnceLocked(target, name);
  if (!extent) stopProgram(Stop::OpenFailed);
  if (!holdsWhatTheRunWrote(target.file, entry, extent->length)) return PutBack::Changed;
  switch (entry.kind) {
    case EntryKind::Created:
      if (!platform::removeFile(entry.path)) stopProgram(Stop::WriteFailed);
      return PutBack::Done;
    case EntryKind::Appended:
      break;
    case EntryKind::WrittenOver: {
      std::uint64_t copied = 0;
      if (platform::copyRange(record, entry.oldContentAt, target.file, 0, entry.oldLength, copied) !=
          platform::CopyOutcome::Done)
        stopProgram(Stop::WriteFailed);
      break;
    }
  }
  if (extent->length > entry.oldLength && !platform::truncateTo(target.file, entry.oldLength))
    stopProgram(Stop::WriteFailed);
  if (!platform::closeFile(target.file)) stopProgram(Stop::WriteFailed);
  return PutBack::Done;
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
  while (reader.next(entry)) {
    switch (putBack(last->file, entry)) {
      case PutBack::Done:
        write("\nPut back " + entry.path.text());
        break;
      case PutBack::Changed:
        write("\nLeft as it is: " + entry.path.text() + " has changed since that run");
        status = 1;
        break;
    }
    stopIfInterrupted();
  }
  platform::removeRecordFile(last->state.folder, last->name);
  write("\n");
  platform::exitProcess(status);
}

}  // namespace vask
