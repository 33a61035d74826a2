#include "editor/file_lock.h"

#include "dialogue/console_conventions.h"
#include "dialogue/visible_text.h"
#include "platform/process.h"
#include "record/run_record.h"

namespace vask {

void pauseForAnotherProgram(int attempt, std::string_view path) {
  constexpr int kPauseMilliseconds = 20;
  constexpr int kQuietAttempts = 50;
  if (attempt == 0) settleBeforeWaiting();
  if (attempt == kQuietAttempts) {
    write("\nwaiting for another program that holds ");
    write(visibleText(path));
    showNow();
  }
  if (!platform::pauseUnlessStopped(kPauseMilliseconds)) stopIfInterrupted();
}

bool waitForLock(const platform::OpenFile& file, std::string_view path) {
  for (int attempt = 0;; ++attempt) {
    switch (platform::tryLockExclusive(file)) {
      case platform::LockAttempt::Locked:
        return true;
      case platform::LockAttempt::Failed:
        return false;
      case platform::LockAttempt::HeldElsewhere:
        break;
    }
    pauseForAnotherProgram(attempt, path);
  }
}

std::optional<platform::FileExtent> extentOnceLocked(const platform::EditTarget& target, std::string_view path) {
  switch (target.lock) {
    case platform::LockAttempt::Locked:
      // A file just created was not looked at by its open: another program
      // may have written to it between its creation and the lock.
      if (!target.created) return target.extent;
      break;
    case platform::LockAttempt::HeldElsewhere:
      if (!waitForLock(target.file, path)) return std::nullopt;
      break;
    case platform::LockAttempt::Failed:
      return std::nullopt;
  }
  // Another program held the file, or could reach it: it may have changed
  // meanwhile. Its room is not known, so none is counted on.
  std::int64_t size = platform::sizeOf(target.file);
  if (size < 0) return std::nullopt;
  return platform::FileExtent{.length = static_cast<std::uint64_t>(size), .room = 0};
}

}  // namespace vask
