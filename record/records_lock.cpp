/*
 * Takes the lock on the state folder's records for a run, an undo or a show, trying again every 20
 * milliseconds while another vask holds it. Only a run at its start waits; the other takers stop
 * at once, saying another vask is at work. A lock that cannot be taken at all stops each taker,
 * and removeOnFailure, when given, is removed before either stop.
 */
#include "record/records_lock.h"

#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vask {
namespace {

[[noreturn]] void stopUnlockable(const platform::StateFolder& state, LockTaker taker, const std::string& reason) {
  // A run reports the lock as a record it cannot write; an undo or a show, as records it cannot
  // read.
  switch (taker) {
    case LockTaker::RunAtItsStart:
    case LockTaker::RunAtItsFirstFile:
      stopProgram(Stop::WriteFailed, Failure::WriteRecord, state.shown, reason);
    case LockTaker::UndoOrShow:
      break;
  }
  stopProgram(Stop::OpenFailed, Failure::ReadRecords, state.shown, reason);
}

}  // namespace

void holdRecordsLock(const platform::StateFolder& state, LockTaker taker, const platform::SystemPath* removeOnFailure) {
  constexpr int kPauseMilliseconds = 20;
  constexpr int kQuietAttempts = 50;
  // At 20 milliseconds a pause, the notice at attempt 50 comes after about a second of waiting.
  for (int attempt = 0;; ++attempt) {
    const platform::RecordsLock lock = platform::lockRecords(state);
    switch (lock.lock) {
      case platform::LockAttempt::Locked:
        return;
      case platform::LockAttempt::Failed:
        if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
        stopUnlockable(state, taker, lock.error);
      case platform::LockAttempt::HeldElsewhere:
        break;
    }
    // Only a run at its start goes on to wait; the other takers stop here.
    switch (taker) {
      case LockTaker::RunAtItsStart:
        break;
      case LockTaker::RunAtItsFirstFile:
      case LockTaker::UndoOrShow:
        if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
        stopProgram(Stop::OpenFailed, "Another vask is at work on the records in " + visibleText(state.shown) +
                                          " (a run, an undo or a show); try again once it has ended.");
    }
    // Equality rather than a bound, so the notice is written once however long the wait lasts.
    if (attempt == kQuietAttempts) {
      write("\nwaiting for another vask at work on the records in " + visibleText(state.shown));
      showNow();
    }
    // A stop signal cuts the pause short and goes to stopIfInterrupted; otherwise the loop tries
    // the lock again.
    if (!platform::pauseUnlessStopped(kPauseMilliseconds)) stopIfInterrupted();
  }
}

void releaseRecordsLock() { platform::unlockRecords(); }

}  // namespace vask
