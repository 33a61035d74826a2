#pragma once
// The scratch file: one per process, created exclusively with an unpredictable
// name and owner-only permissions, reused for every rewrite, removed when the
// process ends unless it holds the only complete copy of a file's new content.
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

// Ends the process after a target was partly written: the scratch file holds
// the target's complete new content, so it is kept and named.
[[noreturn]] void stopKeepingScratch(std::string_view targetName);

// Writes pieces over the target (see write_over.h); on a failure, stops the
// process, keeping the new content where the target was already touched.
void writeOverOrStop(const platform::OpenFile& target, std::string_view targetName,
                     std::span<const std::string_view> pieces);

// The stop for a write that failed before the target changed.
[[noreturn]] void stopOnWriteError();
[[noreturn]] void stopOnReadError();
[[noreturn]] void stopOnOpenError();

}  // namespace vask
