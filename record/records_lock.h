#pragma once
// One vask at a time works on the records: a run from before its search to
// its end, an undo or a show from before it looks for the record it takes.
// So an undo never takes back a run still going, nor two undos the same
// run, and two runs over the same files are recorded, and taken back, in
// the order they wrote them.
#include "platform/state_folder.h"
#include "platform/system_path.h"

namespace vask {

// Who takes the lock, which says what is done when another vask holds it.
enum class LockTaker {
  RunAtItsStart,      // waits, saying so after about a second; a stop signal ends the wait
  RunAtItsFirstFile,  // its state folder made just now: it holds a file, and stops rather than wait
  UndoOrShow,         // stops, status 2, saying another vask is at work
};

// A lock that cannot be taken at all stops too, saying why, as the taker
// says a record it cannot write or read; removeOnFailure, when given, is
// removed before any stop.
void holdRecordsLock(const platform::StateFolder& state, LockTaker taker,
                     const platform::SystemPath* removeOnFailure = nullptr);

// The run has ended: another vask may work on the records.
void releaseRecordsLock();

}  // namespace vask
