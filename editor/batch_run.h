#pragma once
#include <string>

namespace vask {

// Preview: after the confirmation, what the run would do is shown first
// (vask --preview), and the files are edited only on a second yes.
enum class RunMode { Edit, Preview };

// Menu choice 5: shows the settings, asks for confirmation and applies the
// method to every matching file, then pauses for a key.
void runBatch(RunMode mode = RunMode::Edit);

// Returns only on a yes; a no ends the process.
void confirmSettings();

// The folder typed, then "*." and the file type.
std::string buildSearchPattern();

}  // namespace vask
