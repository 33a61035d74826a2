#include "editor/file_lock.h"

#include "dialogue/console.h"
#include "platform/process.h"

namespace vask {

bool waitForLock(const platform::OpenFile& file, std::string_view path) {
  constexpr int kPauseMilliseconds = 20;
  constexpr int kQuietAttempts = 50;
  for (int attempt = 0;; ++attempt) {
    switch (platform::tryLockExclusive(file)) {
      case platform::LockAttempt::Locked:
        return true;
      case platform::LockAttempt::Failed:
        return false;
      case platform::LockAttempt::HeldElsewhere:
        break;
    }
    if (attempt == kQuietAttempts) {
      write("\nwaiting for another program that holds ");
      write(path);
      showNow();
    }
    if (!platform::pauseUnlessStopped(kPauseMilliseconds)) stopIfInterrupted();
  }
}

}  // namespace vask
