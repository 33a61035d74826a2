#pragma once
#include <string>

#include "dialogue/job.h"

namespace vask {

// Menu choice 5: shows the settings, asks for confirmation and applies the
// method to every matching file, then pauses for a key. With the preview
// chosen, what the run would do is shown first, and the files are edited
// only on a second yes.
void runBatch(const Job& job);

// Returns only on a yes; a no ends the process.
void confirmSettings(const Job& job);

// The folder typed, then "*." and the (first) file type.
std::string buildSearchPattern(const Job& job);

}  // namespace vask
