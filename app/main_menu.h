#pragma once

namespace vask {

// Shows the main menu again and again; the process ends from inside it.
[[noreturn]] void mainMenuLoop();

}  // namespace vask
