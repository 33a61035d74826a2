#pragma once
// How this system's console programs are asked for help, and where vask's
// manual is found on it.
#include <string_view>

namespace vask::platform {

// Whether the argument asks for help: --help everywhere, and /? too where
// the system's own programs take that.
bool asksForHelp(std::string_view argument);

// The line of the help that says where the manual is, the one at hand on
// this system first.
std::string_view whereTheManualIs();

}  // namespace vask::platform
