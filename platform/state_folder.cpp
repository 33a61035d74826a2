#include "platform/state_folder.h"

#include "platform/raw_state_folder.h"

namespace vask::platform {

const StateFolder& stateFolder() {
  static StateFolder state;
  if (!state.folder.isOpen()) state = openStateFolder();
  return state;
}

}  // namespace vask::platform
