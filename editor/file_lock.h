#pragma once
// Each file is held under an exclusive advisory lock from its first read to
// the end of its write-back, so that a second vask on the same file waits
// instead of reading it while it is being written over.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace vask {

// Waits for the lock, saying so once the wait has lasted about a second. A
// stop signal ends the wait and the process, the file untouched. False when
// the file system refuses the lock.
bool waitForLock(const platform::OpenFile& file, std::string_view path);

// The extent of a file just opened for editing, once its lock is held: the
// open's own look when the open already took the lock, a fresh one after a
// wait. Empty when the file system refuses the lock or the look fails.
std::optional<platform::FileExtent> extentOnceLocked(const platform::EditTarget& target, std::string_view path);

}  // namespace vask
