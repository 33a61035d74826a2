#pragma once
// A batch that a stop ends in its midst, on POSIX (a signal) and on Windows
// (the console's Ctrl-C): files large enough that the stop lands while later
// ones still wait their turn, and the check that follows the stop on both.
#include <filesystem>
#include <string>

namespace vask::testing {

inline constexpr int kStoppedBatchFiles = 16;

// p0.txt to p15.txt in folder, each holding page, and an empty tmp/ to hold
// the scratch file.
void writeStoppedBatch(const std::filesystem::path& folder, const std::string& page);

// After the stop: every file is whole, holding page or edited; at least two
// were edited before the stop came; the scratch file was removed from tmp/.
void expectEveryFileWhole(const std::filesystem::path& folder, const std::string& page, const std::string& edited);

}  // namespace vask::testing
