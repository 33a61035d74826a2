#pragma once
// Each file is held under an exclusive advisory lock from its first read to
// the end of its write-back, so that a second vask on the same file waits
// instead of reading it while it is being written over.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace vask {

// One pause in a wait for another program that holds the file at path,
// saying so once the wait has lasted about a second (attempt counts from 0).
// A stop signal ends the wait and the process, the file untouched.
void pauseForAnotherProgram(int attempt, std::string_view path);

// Opens with open() (an EditTarget), again and again while another program
// holds a lease on the file, waiting as for the lock.
template <typename Open>
platform::EditTarget openWaitingForLease(Open open, std::string_view path) {
  for (int attempt = 0;; ++attempt) {
    platform::EditTarget target = open();
    if (target.outcome != platform::EditOpen::HeldElsewhere) return target;
    pauseForAnotherProgram(attempt, path);
  }
}

// Waits for the lock, saying so once the wait has lasted about a second. A
// stop signal ends the wait and the process, the file untouched. False when
// the file system refuses the lock.
bool waitForLock(const platform::OpenFile& file, std::string_view path);

// The extent of a file just opened for editing, once its lock is held: the
// open's own look when the open already took the lock, a fresh one after a
// wait and for a file just created. Empty when the file system refuses the
// lock or the look fails.
std::optional<platform::FileExtent> extentOnceLocked(const platform::EditTarget& target, std::string_view path);

}  // namespace vask
