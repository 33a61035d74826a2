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

// Keeps the scratch file when the process ends, for it holds the only
// complete copy of a file's new content; returns its path.
std::string_view keepScratchFile();

// A write to the scratch file that failed: told as its folder's (full, or
// not written for another reason), so that it does not read as a failure of
// the file in hand.
[[noreturn]] void stopOnScratchWriteError();

}  // namespace vask
