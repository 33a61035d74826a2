#pragma once
// The values given as options, checked as the menus would check them and
// put into the settings the menus start with.
#include <optional>

#include "app/command_line.h"

namespace vask {

// Refuses what the menus would refuse, an option the chosen method or
// action has no use for, and, for --batch, a value the run needs and was not
// given: the status of that usage error. Reads and writes nothing.
std::optional<int> refusedOptions(const CommandLine& line);

// Puts the values into the settings; a --text-file or --fragment-file is
// read here, stopping as the menus' "use file" does when it cannot be.
void presetSettings(const CommandLine& line);

}  // namespace vask
