#pragma once
#include <cstdint>
#include <string>

#include "dialogue/job.h"

namespace vask {

// The files a run found and did not write, for the counts said after it.
struct RunTally {
  std::uint64_t skippedBinary = 0;   // binary files passed over (see binary_file.h)
  std::uint64_t leftAsTheyWere = 0;  // --only-changed: files the method would not have changed
};

// Menu choice 5: shows the settings, asks for confirmation and applies the
// method to every matching file, then pauses for a key. With the preview
// chosen, what the run would do is shown first, and the files are edited
// only on a second yes (a no returns an empty tally).
RunTally runBatch(const Job& job);

// Returns only on a yes; a no ends the process.
void confirmSettings(const Job& job);

// The folder typed, then "*." and the (first) file type.
std::string buildSearchPattern(const Job& job);

}  // namespace vask
