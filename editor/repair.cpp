#include "editor/repair.h"

#include <optional>
#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "editor/put_back.h"
#include "editor/record_reader.h"
#include "platform/state_folder.h"

namespace vask {
namespace {

void sayRepaired(const RecordEntry& entry) {
  const std::string name = visibleText(entry.path.text());
  write("The last run was cut off while writing " + name + "; " + name + " is back as it was before that run.\n");
}

// Only the file being written when the run stopped can be half written: the
// entries are written one file at a time, each before its file is touched.
void repairIfHalfWritten(const platform::OpenFile& record, const RecordEntry& entry) {
  FileOfEntry file = lookAtFileOf(record, entry);
  if (file.now != FileNow::Neither) return;
  if (!putBackOld(record, entry, file)) stopProgram(Stop::WriteFailed);
  sayRepaired(entry);
}

// A run cut off: its last file repaired, its record ended where its whole
// entries end, for --undo.
void endCutOffRun(const platform::OpenFile& record, const std::optional<RecordEntry>& last, std::uint64_t entriesEnd) {
  if (last) repairIfHalfWritten(record, *last);
  const std::string_view end[] = {kRecordEnd};
  if (!platform::truncateTo(record, entriesEnd) || !platform::writeAllAt(record, end, entriesEnd))
    stopProgram(Stop::WriteFailed);
}

// An undo cut off after it noted entry noted: that file may be half put
// back; the files after it are put back as the undo would have.
void finishUndo(const platform::OpenFile& record, std::uint64_t noted) {
  RecordReader reader(record);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  for (std::uint64_t index = 0; reader.next(entry); ++index) {
    if (index < noted) continue;
    FileOfEntry file = lookAtFileOf(record, entry);
    if (file.now == FileNow::New || (index == noted && file.now == FileNow::Neither)) {
      if (!putBackOld(record, entry, file)) stopProgram(Stop::WriteFailed);
      if (index == noted && file.now == FileNow::Neither) sayRepaired(entry);
    }
  }
}

void repairRecord(const platform::StateFolder& state, const std::string& name) {
  platform::RecordOpening opening = platform::openRecordFile(state.folder, name);
  // Locked elsewhere: a vask still going.
  if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) return;
  const platform::OpenFile& record = opening.file;
  RecordReader reader(record);
  RecordHead head;
  if (!reader.readHead(head)) return;
  std::optional<RecordEntry> last;
  RecordEntry entry;
  while (reader.next(entry)) last = entry;
  if (!reader.ended()) {
    if (!last) {
      platform::removeRecordFile(state.folder, name);
      return;
    }
    endCutOffRun(record, last, reader.entriesEnd());
    return;
  }
  std::uint64_t index = 0;
  std::optional<std::uint64_t> noted;
  while (reader.nextUndoNote(index)) noted = index;
  if (!noted) return;
  finishUndo(record, *noted);
  platform::removeRecordFile(state.folder, name);
}

}  // namespace

void repairCutOffRuns() {
  const platform::StateFolder& state = platform::stateFolder();
  if (!state.folder.isOpen()) return;  // a run that needs it says why
  for (const std::string& name : platform::namesInStateFolder(state.folder))
    if (name.starts_with(kRecordPrefix) && name.ends_with(kRecordSuffix)) repairRecord(state, name);
}

}  // namespace vask
