#pragma once
// Shared by the platform files only: how each system finds and guards the
// state folder, beneath the stateFolder() that state_folder.cpp writes once
// for both.
#include "platform/state_folder.h"

namespace vask::platform {

// The user's state folder for vask, made when missing if makeIfMissing; on a
// failure (a missing folder not made included), its error says why and its
// folder is not open.
StateFolder openStateFolder(bool makeIfMissing);

// The file of the records' lock, made when missing; refused unless it is a
// plain file of this user's.
RecordCreation openRecordsLockFile(const OpenFile& folder);

}  // namespace vask::platform
