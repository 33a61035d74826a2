#pragma once
// The scratch file: one per process, created exclusively with an unpredictable
// name and owner-only permissions, reused for every file, removed when the
// process ends unless it holds the only complete copy of a file's new content.
// Every method that writes over an existing file puts the whole new content
// in it first, so that a stop at any moment (a failed write, a kill, a lost
// machine) leaves each file with its old or its new content, or the scratch
// file with the new one.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

// Creates the scratch file unless it exists; ends the process, naming the
// folder and the reason, when it cannot be created.
void prepareScratch();

// The open scratch file, created on first use.
const platform::OpenFile& scratchFile();

// The scratch file is written over from its start, never emptied: after a
// longer content, the old tail must go.
void endScratchAt(std::uint64_t length);

// Makes the pieces the scratch file's whole content, unless it holds them
// already (the same text for every file of a run is written once).
void keepInScratch(std::span<const std::string_view> pieces);

// At the end of a run: the scratch file keeps no copy of a file while the
// menu waits.
void emptyScratch();

// Ends the process after a target was partly written: the scratch file holds
// the target's complete new content, so it is kept and named.
[[noreturn]] void stopKeepingScratch(std::string_view targetName);

// Another program that takes no lock (a logger, a shell's >>) may have written
// to the target since its old content was read: writing over it now would
// lose what it wrote. Stops, the target untouched, when its length is no
// longer old.length.
void stopIfChangedSince(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old);

// Writes pieces over the target (see write_over.h), the scratch file already
// holding them; on a failure, stops the process, naming the scratch file
// where the target was already touched.
void writeBackOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces);

// keepInScratch, then writeBackOrStop.
void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName, platform::FileExtent old,
                     std::span<const std::string_view> pieces);

// Closes a target that was written over; a failed close is a failed write of
// a touched file.
void closeWrittenOrStop(platform::OpenFile& target, std::string_view targetName);

// The stops at a file's turn, each after a line that names the file and says
// why, in the system's words (platform::lastFailure): a write that failed
// before the file changed, a failed read, an open or lock that failed.
[[noreturn]] void stopOnWriteError(std::string_view name);
[[noreturn]] void stopOnReadError(std::string_view name);
[[noreturn]] void stopOnOpenError(std::string_view name);
// A write to the scratch file that failed: told as its folder's being full
// when it is, so that it does not read as a failure of the file in hand.
[[noreturn]] void stopOnScratchWriteError();

}  // namespace vask
