#pragma once
#include <string>

namespace vask {

// Menu choice 5: shows the settings, asks for confirmation and applies the
// method to every matching file, then pauses for a key.
void runBatch();

// Returns only on a yes; a no ends the process.
void confirmSettings();

// The folder typed, then "*." and the file type.
std::string buildSearchPattern();

}  // namespace vask
