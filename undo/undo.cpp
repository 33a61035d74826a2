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

// Every file that will be put back must be writable before the first is.
void checkEveryFileCanBeWritten(const RecordToTakeBack& taken) {
  RecordReader reader(taken.file);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  startFilesStep("checked");
  for (std::uint64_t index = 0; reader.next(entry); reportDone(++index)) {
    stopIfInterrupted();
    if (taken.putBack[index] || entry.kind == EntryKind::Created || entry.kind == EntryKind::Creating) continue;
    platform::EditTarget target = platform::checkForEditing(entry.path, true);
    if (target.outcome == platform::EditOpen::Opened) continue;
    // A file gone, held by another program, or no longer one vask may follow
    // a link to, is seen to at its turn.
    if (target.outcome != platform::EditOpen::Failed || target.missing) continue;
    stopProgram(Stop::OpenFailed, Failure::OpenForWriting, entry.shown, target.reason);
  }
  endStep();
}

// The undo's own notes in the record: before a file is put back, its index
// and what it is being written with, so that a start after an undo cut off
// finishes that one file; between two files nothing is in flight.
struct Notes {
  const platform::OpenFile* record = nullptr;
  RecordVersion version = RecordVersion::Three;
  std::uint64_t nextAt = 0;  // where the next note goes, over the last one's flight
  bool inFlight = false;
};
Notes notes;

void note(const RecordEntry& entry, std::uint64_t index, std::span<const std::string_view> flight) {
  const std::string line = undoNoteLine(notes.nextAt, index, entry.digest, notes.version);
  std::string_view pieces[4] = {line};
  std::size_t count = 1;
  for (std::string_view piece : flight) pieces[count++] = piece;
  if (!platform::writeAllAt(*notes.record, std::span(pieces, count), notes.nextAt)) stopProgram(Stop::WriteFailed);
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
    if (!rebuildInMemory(taken.file, entry, file.content, old)) stopProgram(Stop::ReadFailed);
    const std::string_view oldView(old.data(), old.size());
    const std::string_view oldPieces[] = {oldView};
    const std::string flight = contentFlight(digestOf(oldPieces));
    const std::string_view flightPieces[] = {flight, oldView};
    note(entry, index, flightPieces);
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
  note(entry, index, flightPieces);
  const bool written =
      writeOverFromFile(target, file.extent, scratch.file, entry.oldLength) == WriteOverOutcome::Done &&
      platform::closeFile(file.target.file);
  endStep();
  if (written) {
    // The note's flight goes before the scratch file it names.
    notes.inFlight = false;
    if (!settle()) stopProgram(Stop::WriteFailed);
    platform::closeFile(scratch.file);
    platform::removeRecordFile(taken.state->folder, scratchName);
  }
  return written;
}

enum class PutBack { Done, Changed, NotNow };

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
      } else {
        note(entry, index, {});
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
      note(entry, index, {});
      break;
  }
  return PutBack::Changed;
}

}  // namespace

void undoLastRun(bool answeredYes) {
  std::optional<RecordToTakeBack> last = findLastRecord(FinishedRecord::Remove);
  if (!last) {
    write("Nothing to undo.\n");
    platform::exitProcess(kStatusOk);
  }
  askToGoOn(*last, answeredYes);
  checkEveryFileCanBeWritten(*last);

  RecordReader reader(last->file);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  notes = Notes{&last->file, reader.version(), last->noteAt, false};
  platform::callAtExit(settleAtExit);
  int status = kStatusOk;
  bool allTaken = true;
  for (std::uint64_t index = 0; reader.next(entry); ++index) {
    if (last->putBack[index] || entry.kind == EntryKind::Creating) continue;  // its C entry follows when it was made
    // A stop asked for during the check, or at the last file, puts nothing more back.
    stopIfInterrupted();
    std::string reason;
    switch (putBack(*last, entry, index, reason)) {
      case PutBack::Done:
        // A file the run made is not put back but gone.
        write((entry.kind == EntryKind::Created ? "\nRemoved " : "\nPut back ") + visibleText(entry.shown));
        break;
      case PutBack::Changed:
        write("\nLeft as it is: " + visibleText(entry.shown) + " has changed since that run");
        status = 1;
        break;
      case PutBack::NotNow:
        write("\nNot put back now: " + visibleText(entry.shown) + " cannot be opened: " + reason +
              "; the next vask --undo tries again");
        status = 1;
        allTaken = false;
        break;
    }
  }
  if (reader.failed()) stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, last->name);
  if (reader.damaged()) stopDamagedRecord(last->name);
  // Settled first: a record that cannot be removed is then one with nothing
  // left to put back; one with files left stays, for the next undo.
  if (!settle()) stopProgram(Stop::WriteFailed);
  notes.record = nullptr;
  if (allTaken) platform::removeRecordFile(last->state->folder, last->name);
  write("\n");
  platform::exitProcess(status);
}

}  // namespace vask
