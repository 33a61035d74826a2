#include "undo/undo.h"

#include <optional>
#include <string>
#include <vector>

#include "dialogue/console_conventions.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "editor/write_over.h"
#include "platform/process.h"
#include "platform/state_folder.h"
#include "record/record_lines.h"
#include "record/record_reader.h"
#include "record/run_history.h"
#include "undo/last_run.h"
#include "undo/put_back.h"
#include "undo/rebuild.h"

namespace vask {
namespace {

std::string earlierRuns(std::size_t count) {
  if (count == 0) return "No earlier run can be taken back after it.";
  return (count == 1 ? "1 earlier run" : std::to_string(count) + " earlier runs") +
         " can still be taken back after it.";
}

void askToGoOn(const RecordToTakeBack& taken, bool answeredYes) {
  write(describedRun(taken, MethodNamed::No) + "\n" + describedFiles(taken) + earlierRuns(taken.earlier) +
        "\nTake it back (y/n)? ");
  if (answeredYes) {
    write("y");
    return;
  }
  if (readYesOrNoWord("\nTake it back (y/n)? ")) return;
  write("\nNothing was changed.\n");
  platform::exitProcess(kStatusOk);
}

// A look at every file before the first is put back. One that cannot be
// written now is named at its turn, and the others are put back all the same:
// a stop here would keep the run, and every run before it, from being taken
// back for as long as that file stays as it is.
void checkEveryFileCanBeWritten(const RecordToTakeBack& taken) {
  RecordReader reader(taken.file);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  startFilesStep("checked");
  for (std::uint64_t index = 0; reader.next(entry); reportDone(++index)) {
    stopIfInterrupted();
    if (taken.putBack[index] || entry.kind == EntryKind::Created || entry.kind == EntryKind::Creating) continue;
    platform::checkForEditing(entry.path, true);
  }
  if (reader.failed()) stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, taken.name);
  endStep();
}

// The undo's own notes in the record: before a file is put back, its index
// and what it is being written with, so that a start after an undo cut off
// finishes that one file; between two files nothing is in flight.
struct Notes {
  const platform::OpenFile* record = nullptr;
  std::string shown;  // the record's path, for a failure to write it
  RecordVersion version = RecordVersion::Three;
  std::uint64_t nextAt = 0;  // where the next note goes, over the last one's flight
  bool inFlight = false;
};
Notes notes;

[[noreturn]] void stopUnwritable() { stopForLastFailure(Stop::WriteFailed, Failure::UpdateRecord, notes.shown); }

void note(std::uint64_t entryDigest, std::uint64_t index, std::span<const std::string_view> flight) {
  const std::string line = undoNoteLine(notes.nextAt, index, entryDigest, notes.version);
  std::string_view pieces[4] = {line};
  std::size_t count = 1;
  for (std::string_view piece : flight) pieces[count++] = piece;
  if (!platform::writeAllAt(*notes.record, std::span(pieces, count), notes.nextAt)) stopUnwritable();
  notes.nextAt += line.size();
  notes.inFlight = !flight.empty();
}

// Between two files the record is settled: nothing is in flight, and the
// next undo asks again for the files not yet put back. False on a failure.
bool settle() {
  const std::size_t end = writeEndLine(*notes.record, notes.nextAt, notes.version);
  return end != 0 && platform::truncateTo(*notes.record, notes.nextAt + end);
}

// A stop between two files leaves the record settled.
void settleAtExit() {
  if (notes.record != nullptr && !notes.inFlight) settle();
}

char oldContent[kPutBackInMemory];

// The old content of a file that holds the new one, rebuilt and written over
// it: from memory when both fit, else through the scratch file beside the
// record. False on a failure.
bool putBackRewritten(const RecordToTakeBack& taken, const RecordEntry& entry, std::uint64_t index, FileOfEntry& file) {
  const platform::OpenFile& target = file.target.file;
  if (entry.oldLength <= kPutBackInMemory && !file.content.empty()) {
    const std::span<char> old(oldContent, static_cast<std::size_t>(entry.oldLength));
    if (!rebuildInMemory(taken.file, entry, file.content, old))
      stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, taken.name);
    const std::string_view oldView(old.data(), old.size());
    const std::string_view oldPieces[] = {oldView};
    const std::string flight = contentFlight(digestOf(oldPieces));
    const std::string_view flightPieces[] = {flight, oldView};
    note(entry.digest, index, flightPieces);
    return writeOverFromPieces(target, file.extent, oldPieces) == WriteOverOutcome::Done &&
           platform::closeFile(file.target.file);
  }
  const std::string scratchName = scratchNameOf(taken.name);
  platform::removeRecordFile(taken.state->folder, scratchName);
  platform::RecordCreation scratch = platform::createRecordFile(taken.state->folder, scratchName);
  if (!scratch.file.isOpen()) stopProgram(Stop::OpenFailed, Failure::CreateScratch, taken.state->shown, scratch.error);
  startBytesStep(entry.oldLength, 2);
  const bool rebuilt = rebuildIntoFile(taken.file, entry, &target, scratch.file);
  if (!rebuilt) {
    platform::removeRecordFile(taken.state->folder, scratchName);
    stopProgram(Stop::ReadFailed);
  }
  nextPass();
  const std::string flight = scratchFlight(scratchName, Digest{0, entry.oldLength});
  const std::string_view flightPieces[] = {flight};
  note(entry.digest, index, flightPieces);
  const bool written =
      writeOverFromFile(target, file.extent, scratch.file, entry.oldLength) == WriteOverOutcome::Done &&
      platform::closeFile(file.target.file);
  endStep();
  if (written) {
    // The note's flight goes before the scratch file it names.
    notes.inFlight = false;
    if (!settle()) stopUnwritable();
    platform::closeFile(scratch.file);
    platform::removeRecordFile(taken.state->folder, scratchName);
  }
  return written;
}

enum class PutBack { Done, Changed, NotNow, NotRemoved };

// A write that failed while the file was being put back: said with its name
// and reason; the record keeps what the undo was writing, and the next start
// finishes it.
[[noreturn]] void stopPuttingBack(const RecordEntry& entry, bool touched) {
  const platform::FailureCause cause = platform::lastFailure();
  if (touched) {
    sayFailure(Failure::Write, entry.shown, cause.reason);
    stopProgramThenSay(Stop::WriteFailed, "\n" + entry.shown +
                                              " may be partly put back: the record of that run keeps what was "
                                              "being written, and the next start of vask finishes it.\n");
  }
  stopProgram(Stop::WriteFailed, Failure::Write, entry.shown, cause.reason);
}

PutBack putBack(const RecordToTakeBack& taken, const RecordEntry& entry, std::uint64_t index, std::string& reason) {
  FileOfEntry file = lookAtFileOf(taken.file, entry);
  switch (file.now) {
    case FileNow::New: {
      bool done = false;
      if (entry.kind == EntryKind::WrittenOver) {
        done = putBackRewritten(taken, entry, index, file);
      } else if (entry.kind == EntryKind::Created) {
        // Noted only once gone: a file that cannot be removed (held, its
        // folder made read-only) stays in the record for the next undo.
        if (!putBackWithoutContent(entry, file)) {
          reason = platform::lastFailure().reason;
          return PutBack::NotRemoved;
        }
        note(entry.digest, index, {});
        done = true;
      } else {
        note(entry.digest, index, {});
        done = putBackWithoutContent(entry, file);
      }
      if (!done) stopPuttingBack(entry, entry.kind == EntryKind::WrittenOver);
      notes.inFlight = false;
      return PutBack::Done;
    }
    case FileNow::Old:
      return PutBack::Done;
    case FileNow::Unreachable:
      reason = file.target.reason;
      return PutBack::NotNow;
    case FileNow::Neither:
    case FileNow::Changed:
    case FileNow::Elsewhere:
      // Left for good: noted, so that the next undo does not ask again.
      note(entry.digest, index, {});
      break;
  }
  return PutBack::Changed;
}

// The files of the run that cannot be put back now: named, the first few,
// and counted; by entry, to be noted as left for good on a yes.
constexpr std::uint64_t kNamedLeft = 10;

struct FilesLeft {
  std::vector<std::optional<std::uint64_t>> entries;  // the digest of each entry left
  std::uint64_t count = 0;
  std::string named;
};

void addLeft(FilesLeft& left, std::uint64_t index, const RecordEntry& entry) {
  left.entries[index] = entry.digest;
  const std::string_view shown = entry.shown;
  if (left.count < kNamedLeft) left.named += (left.count == 0 ? "" : ", ") + visibleText(shown);
  ++left.count;
}

// Whether the files that cannot be put back now are left as they are for
// good, and the record goes with them, so that the run before can be taken
// back. --yes answers the question of the run, not this one, and the end of
// input is a no, as is --batch, which reads none: only a typed yes gives up
// a file's old content.
bool leftForGood(const FilesLeft& left, bool readsNoInput) {
  const bool one = left.count == 1;
  std::string named = left.named;
  if (left.count > kNamedLeft) named += ", and " + std::to_string(left.count - kNamedLeft) + " more";
  const std::string question = std::string(one ? "Leave it as it is" : "Leave them as they are") +
                               " for good, and go on to the run before (y/n)? ";
  write("\n" + (one ? std::string("1 file of that run is") : std::to_string(left.count) + " files of that run are") +
        " not put back: " + named + ".\n" + question);
  std::optional<bool> answer = readsNoInput ? std::nullopt : readNextYesOrNoWord("\n" + question);
  if (answer == true) {
    write("\n" + std::string(one ? "It is" : "They are") + " left as " + (one ? "it is" : "they are") +
          " for good: " + named + ".");
    return true;
  }
  write(std::string(answer ? "" : "n") + "\n" + (one ? "It stays" : "They stay") +
        " in the record of that run: the next vask --undo tries again.");
  return false;
}

}  // namespace

void undoLastRun(bool answeredYes, bool readsNoInput) {
  std::optional<RecordToTakeBack> last = findLastRecord(FinishedRecord::Remove);
  if (!last) {
    write("Nothing to undo.\n");
    platform::exitProcess(kStatusOk);
  }
  askToGoOn(*last, answeredYes);
  checkEveryFileCanBeWritten(*last);

  int status = kStatusOk;
  bool allTaken = true;
  FilesLeft left;
  left.entries.assign(last->putBack.size(), std::nullopt);
  RecordReader reader(last->file);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  notes = Notes{&last->file, last->state->shown + "/" + last->name, reader.version(), last->noteAt, false};
  platform::callAtExit(settleAtExit);
  for (std::uint64_t index = 0; reader.next(entry); ++index) {
    if (last->putBack[index] || entry.kind == EntryKind::Creating) continue;  // its C entry follows when it was made
    // A stop asked for during the check, or at the last file, puts nothing more back.
    stopIfInterrupted();
    std::string reason;
    const PutBack outcome = putBack(*last, entry, index, reason);
    switch (outcome) {
      case PutBack::Done:
        // A file the run made is not put back but gone.
        write((entry.kind == EntryKind::Created ? "\nRemoved " : "\nPut back ") + visibleText(entry.shown));
        break;
      case PutBack::Changed:
        write("\nLeft as it is: " + visibleText(entry.shown) + " has changed since that run");
        status = 1;
        break;
      case PutBack::NotNow:
      case PutBack::NotRemoved: {
        const char* what = outcome == PutBack::NotNow ? " cannot be opened: " : " cannot be removed: ";
        write("\nNot put back now: " + visibleText(entry.shown) + what + reason + "; the next vask --undo tries again");
        status = 1;
        addLeft(left, index, entry);
        break;
      }
    }
  }
  if (reader.failed()) stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, last->name);
  if (reader.damaged()) stopDamagedRecord(last->name);
  if (left.count > 0 && leftForGood(left, readsNoInput)) {
    for (std::uint64_t index = 0; index < left.entries.size(); ++index)
      if (left.entries[index]) note(*left.entries[index], index, {});
  } else if (left.count > 0) {
    allTaken = false;
  }
  // Settled first: a record that cannot be removed is then one with nothing
  // left to put back; one with files left stays, for the next undo.
  if (!settle()) stopUnwritable();
  notes.record = nullptr;
  if (allTaken) platform::removeRecordFile(last->state->folder, last->name);
  write("\n");
  platform::exitProcess(status);
}

}  // namespace vask
