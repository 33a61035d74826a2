#pragma once
#include "editor/batch_run.h"

namespace vask {

// Shows the main menu again and again; the process ends from inside it. Each
// run (choice 5) is done in the mode given.
[[noreturn]] void mainMenuLoop(RunMode mode = RunMode::Edit);

}  // namespace vask
