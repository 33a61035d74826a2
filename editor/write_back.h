#pragma once
// Writing a file's new content over it, or stopping. The scratch file holds
// the whole new content before any of it reaches the target, so a failure
// that leaves the target as it was stops as a failed write, and one after the
// target was touched keeps the scratch file and names it.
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

// keepInScratch, then writeBackOrStop.
void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces);

// Writes the scratch file's first length bytes over the target: the new
// content that did not stay in memory.
void copyBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                    std::uint64_t length);

// Closes a target that was written over; a failed close is a failed write of
// a touched file.
void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName);

}  // namespace vask
