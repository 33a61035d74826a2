/*
 * Keeps the state folder and the records' lock open for the life of the process, in statics every
 * caller shares.
 */
#include "platform/state_folder.h"

#include "platform/raw_state_folder.h"

namespace vask::platform {

namespace {

const StateFolder& heldStateFolder(bool makeIfMissing) {
  static StateFolder state;
  // Only a folder not yet open is tried again, so stateFolderMadeIfMissing can still make one that
  // stateFolder found missing; once open, it is kept.
  if (!state.folder.isOpen()) state = openStateFolder(makeIfMissing);
  return state;
}

}  // namespace

const StateFolder& stateFolder() { return heldStateFolder(false); }

const StateFolder& stateFolderMadeIfMissing() { return heldStateFolder(true); }

namespace {

OpenFile recordsLock;

}  // namespace

RecordsLock lockRecords(const StateFolder& state) {
  RecordsLock attempt;
  // Held already by this process: Locked, and nothing is reopened.
  if (recordsLock.isOpen()) {
    attempt.lock = LockAttempt::Locked;
    return attempt;
  }
  RecordCreation opening = openRecordsLockFile(state.folder);
  if (!opening.file.isOpen()) {
    attempt.error = opening.error;
    return attempt;
  }
  attempt.lock = tryLockExclusive(opening.file);
  switch (attempt.lock) {
    case LockAttempt::Locked:
      // Only a held lock's file is kept; otherwise it is not stored.
      recordsLock = std::move(opening.file);
      break;
    case LockAttempt::HeldElsewhere:
      break;
    case LockAttempt::Failed:
      attempt.error = lastFailure().reason;
      break;
  }
  return attempt;
}

void unlockRecords() { closeFile(recordsLock); }

}  // namespace vask::platform
