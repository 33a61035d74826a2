#pragma once
#include "editor/batch_run.h"

namespace vask {

// Shows the main menu again and again; the process ends from inside it. Each
// run (choice 5) is given the settings as they are then, and the choices.
[[noreturn]] void mainMenuLoop(const RunChoices& choices = {});

}  // namespace vask
