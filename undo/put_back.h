#pragma once
// What undo and the repair at start share: telling what a file of a record
// holds now, and putting its old content back.
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "record/record_reader.h"

namespace vask {

enum class FileNow {
  New,          // exactly what the run wrote
  Old,          // as it was before the run (a created file: gone; an append: not made)
  Neither,      // something else: half written, or changed since
  Changed,      // appended to by another program, and none of the run's bytes can be told at its end
  Elsewhere,    // the name leads to another file now, or to none vask may open
  Unreachable,  // it cannot be opened now (gone, held, an error): see reason
};

// A file whose old and new contents both fit here is put back from memory.
inline constexpr std::size_t kPutBackInMemory = 1 << 20;

// The file of entry, opened (target, once locked: extent) or not (Elsewhere,
// Old for a created file that is gone); ReadFailed ends the process.
struct FileOfEntry {
  platform::EditTarget target;
  platform::FileExtent extent;
  FileNow now = FileNow::Elsewhere;
  // Appended: where the run's bytes begin (New: all of them; Neither: their
  // start, cut off), after whatever another program appended before them.
  std::uint64_t appendedAt = 0;
  // WrittenOver, New, and small enough: the file's content, read to be told.
  std::string_view content;
};

// A file held by another program (a lease) is waited for, as a run waits.
FileOfEntry lookAtFileOf(const platform::OpenFile& record, const RecordEntry& entry);

// Whether the open file holds exactly the content of that digest.
bool holdsContent(const platform::OpenFile& file, const Digest& wanted);

// An append cut back, a created chain file removed: the entries whose old
// content needs no rebuilding. False on a failure.
bool putBackWithoutContent(const RecordEntry& entry, FileOfEntry& file);

// Writes the length bytes of from (at offset) over the file and cuts it
// there, then closes it. False on a failure.
bool writeOverWith(const platform::OpenFile& from, std::uint64_t offset, std::uint64_t length, FileOfEntry& file);

}  // namespace vask
