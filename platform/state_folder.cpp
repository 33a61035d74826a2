#include "platform/state_folder.h"

#include "platform/raw_state_folder.h"

namespace vask::platform {

namespace {

const StateFolder& heldStateFolder(bool makeIfMissing) {
  static StateFolder state;
  if (!state.folder.isOpen()) state = openStateFolder(makeIfMissing);
  return state;
}

}  // namespace

const StateFolder& stateFolder() { return heldStateFolder(false); }

const StateFolder& stateFolderMadeIfMissing() { return heldStateFolder(true); }

}  // namespace vask::platform
