#include "undo/last_run.h"

#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "platform/process.h"
#include "record/run_history.h"

namespace vask {
namespace {

[[noreturn]] void stopUnreadable(const RecordToTakeBack& taken) {
  stopForLastFailure(Stop::ReadFailed, Failure::ReadRecord, taken.name);
}

bool readRecord(RecordToTakeBack& taken) {
  RecordReader reader(taken.file);
  if (!reader.readHead(taken.head)) {
    if (reader.failed()) stopUnreadable(taken);
    return false;
  }
  RecordEntry entry;
  std::vector<EntryKind> kinds;
  std::vector<std::uint64_t> digests;  // what the undo's notes name the entries by
  while (reader.next(entry)) {
    kinds.push_back(entry.kind);
    digests.push_back(entry.digest);
  }
  if (reader.failed()) stopUnreadable(taken);
  if (reader.damaged()) stopDamagedRecord(taken.name);
  if (!reader.ended()) return false;  // a run going on, or cut off and not repaired
  taken.ended = true;
  taken.putBack.assign(kinds.size(), false);
  UndoNote note;
  while (reader.nextUndoNote(note)) {
    if (note.entryDigest && (note.index >= kinds.size() || *note.entryDigest != digests[note.index]))
      stopDamagedRecord(taken.name);
    if (note.index < kinds.size()) taken.putBack[note.index] = true;
    reader.flight();
  }
  if (reader.failed()) stopUnreadable(taken);
  if (reader.damaged()) stopDamagedRecord(taken.name);
  taken.noteAt = reader.at();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (taken.putBack[i] || kinds[i] == EntryKind::Creating) continue;
    ++(kinds[i] == EntryKind::Created ? taken.created : taken.changed);
  }
  return taken.changed + taken.created > 0;
}

std::string files(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::string methodNamed(const RecordToTakeBack& taken) {
  return taken.head.method.empty() ? "method not recorded" : "method \"" + visibleText(taken.head.method) + "\"";
}

// Files named before the undo's question; more are counted.
constexpr std::size_t kNamedFiles = 10;

}  // namespace

std::string describedRun(const RecordToTakeBack& taken, MethodNamed method) {
  std::string text = "The last run, at " + platform::localTimeText(taken.head.time) + ", in the folder \"" +
                     visibleText(taken.head.folder) + "\", file type \"" + visibleText(taken.head.fileType) + "\", ";
  switch (method) {
    case MethodNamed::No:
      break;
    case MethodNamed::Yes:
      text += methodNamed(taken) + ", ";
      break;
  }
  return text + "changed " + files(taken.changed) + " and created " + files(taken.created) + ".";
}

std::string describedFiles(const RecordToTakeBack& taken) {
  std::string text = "Its " + methodNamed(taken) + ".\nIts " + files(taken.changed + taken.created) + ":";
  RecordReader reader(taken.file);
  RecordHead head;
  RecordEntry entry;
  if (!reader.readHead(head)) stopUnreadable(taken);
  std::size_t named = 0;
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
  if (!state.folder.isOpen() && !state.missing)
    stopProgram(Stop::OpenFailed, Failure::ReadRecords, state.shown, state.error);
  if (state.missing) return std::nullopt;
  std::vector<RecordName> records = recordsInOrder(state);
  for (std::size_t i = records.size(); i-- > 0;) {
    RecordToTakeBack taken;
    taken.state = &state;
    taken.name = records[i].name;
    platform::RecordOpening opening = platform::openRecordFile(state.folder, taken.name);
    if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) continue;
    taken.file = std::move(opening.file);
    if (!readRecord(taken)) {
      if (finished == FinishedRecord::Remove && taken.ended && taken.changed + taken.created == 0 &&
          endsSettled(taken.file) == true) {
        platform::closeFile(taken.file);
        platform::removeRecordFile(state.folder, taken.name);
      }
      continue;
    }
    taken.earlier = i;
    return taken;
  }
  return std::nullopt;
}

}  // namespace vask
