#pragma once
// The user's own folder where vask keeps the records of its runs (up to the
// last 100, record/run_history.h) and the scratch files beside them: on POSIX
// $XDG_STATE_HOME/vask (by default ~/.local/state/vask), on Windows
// %LOCALAPPDATA%\vask. Never the temporary folder, which many systems empty at
// every boot, when a record is most needed. It is guarded as the scratch file
// is: a planted link, another user's folder or file, or a folder others may
// write is refused, never followed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system_path.h"

namespace vask::platform {

struct StateFolder {
  OpenFile folder;       // held open: every record is reached by its name from it
  std::string shown;     // its path, for messages
  std::string error;     // why it cannot be used (folder not open)
  bool missing = false;  // not open as it does not exist (and was not to be made): nothing was recorded
};

// The folder where it exists, opened on first use and held open for the life
// of the process; tried again at the next call while it cannot be opened. A
// start that only looks for records to repair or undo never makes it.
// On POSIX it lies in the running user's own home: when HOME (or
// XDG_STATE_HOME) names a folder of another user's, as sudo -E leaves it, the
// home that the user's password entry names is taken instead.
const StateFolder& stateFolder();

// The same, made when it is missing (with the folders above it, readable only
// by the user): for a run that has something to record.
const StateFolder& stateFolderMadeIfMissing();

// A record file: created exclusively (never an existing name, never through a
// link), readable only by the user, and locked, the lock held until it is
// closed. The lock tells a run still going from one that was cut off.
struct RecordCreation {
  OpenFile file;
  std::string error;
};
RecordCreation createRecordFile(const OpenFile& folder, const std::string& name);

// An existing record, opened for reading and writing only when it is a plain
// file of this user's; its lock is tried.
struct RecordOpening {
  OpenFile file;
  LockAttempt lock = LockAttempt::Failed;
  std::string error;  // not open, or its lock Failed: why
};
RecordOpening openRecordFile(const OpenFile& folder, const std::string& name);

// The names in the folder, unsorted; empty when it cannot be read.
std::vector<std::string> namesInStateFolder(const OpenFile& folder);

bool removeRecordFile(const OpenFile& folder, const std::string& name);

// The lock of the records, held by one vask at a time while it works on them:
// a run from before its search to its end, an undo, a show. Its file, "lock"
// in the state folder, is never removed: only the lock on it tells, and the
// system lets go of that when the process ends, however it ends. Tried, never
// waited for; held until unlockRecords (a second call while held is Locked).
struct RecordsLock {
  LockAttempt lock = LockAttempt::Failed;
  std::string error;  // Failed: why
};
RecordsLock lockRecords(const StateFolder& state);
void unlockRecords();

}  // namespace vask::platform
