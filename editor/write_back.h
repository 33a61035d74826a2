#pragma once
// Writing a file's new content over it, or stopping. Before any of it reaches
// the target, the record holds the old content, and (unless the old content
// is still in memory) the scratch file holds the whole new content. A failure
// that leaves the target as it was stops as a failed write; one after the
// target was touched puts the old content back from memory, or keeps the
// scratch file and names it.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

// Another program that takes no lock (a logger, a shell's >>) may have written
// to the target since its old content was read: writing over it now would
// lose what it wrote. Stops, the target untouched, when its length is no
// longer old.length. Both write-backs below look first.
void stopIfChangedSince(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old);

// Writes pieces over the target (see write_over.h), the scratch file already
// holding them.
void writeBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces);

// For a file whose old content is all in memory and in the record, with no
// copy of the new content in the scratch file: writes pieces over the target
// and closes it. A failure after the target was touched writes the old
// content back, or, when that fails too, leaves it to the next start, which
// puts it back from the record.
void writeBackFromMemoryOrStop(platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                               std::span<const std::string_view> pieces, std::string_view oldContent);

// keepInScratch, then writeBackOrStop.
void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces);

// Where the whole new content of a file being written over is also held, to
// be named when the write fails after the file was touched: the scratch file
// (scratch.h), or the one beside the record (run_record.h).
enum class NewContentIn { Scratch, RecordScratch };

// Writes the first length bytes of source, the record's scratch file, over
// the target: the new content that did not stay in memory.
void copyBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                    const platform::OpenFile& source, std::uint64_t length);

// Closes a target that was written over; a failed close is a failed write of
// a touched file.
void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName, NewContentIn heldIn);

}  // namespace vask
