#pragma once
// What undo and the repair at start share: telling what a file of a record
// holds now, and putting its old content back from the record.
#include <cstdint>

#include "editor/record_reader.h"
#include "platform/files.h"

namespace vask {

enum class FileNow {
  New,        // exactly what the run wrote
  Old,        // as it was before the run (a created file: gone)
  Neither,    // something else: half written, or changed since
  Changed,    // appended to by another program, and none of the run's bytes can be told at its end
  Elsewhere,  // the name leads to another file now, or to none vask may open
};

// The file of entry, opened (target, once locked: extent) or not (Elsewhere,
// Old for a created file that is gone); ReadFailed ends the process.
struct FileOfEntry {
  platform::EditTarget target;
  platform::FileExtent extent;
  FileNow now = FileNow::Elsewhere;
  // Appended: where the run's bytes begin (New: all of them; Neither: their
  // start, cut off), after whatever another program appended before them.
  std::uint64_t appendedAt = 0;
};
FileOfEntry lookAtFileOf(const platform::OpenFile& record, const RecordEntry& entry);

// Puts the old content back (a created file: removes it). False on a failure.
bool putBackOld(const platform::OpenFile& record, const RecordEntry& entry, FileOfEntry& file);

}  // namespace vask
