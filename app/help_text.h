#pragma once
#include <string>
#include <string_view>

namespace vask {

inline constexpr std::string_view kUsage =
    "usage: vask [OPTION...]   |   vask --undo [--yes] [--batch]   |   vask --show\n"
    "       vask --help   |   vask --version\n";

// What vask --help prints: what it does, the options, where the manual is.
std::string helpText();

}  // namespace vask
