#pragma once
// A job as the command that runs it alone: what the menus set, said as
// options, for a script or a Makefile.
#include <string>

#include "dialogue/job.h"

namespace vask {

// "vask --type html --folder 'site/**/' --method line ... --yes --batch",
// each value quoted for the system's shell.
std::string commandFor(const Job& job);

}  // namespace vask
