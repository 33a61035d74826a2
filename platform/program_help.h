#pragma once
// How this system's console programs are asked for help, and where vask's
// manual is found on it.
#include <string>
#include <string_view>
#include <vector>

namespace vask::platform {

// Whether the argument asks for help: --help everywhere, and /? too where
// the system's own programs take that.
bool asksForHelp(std::string_view argument);

// The program's arguments, in UTF-8 on every system (on Windows taken from
// the command line as the system keeps it, whatever the code page).
std::vector<std::string> programArguments(int count, char** arguments);

// The line of the help that says where the manual is, the one at hand on
// this system first.
std::string_view whereTheManualIs();

}  // namespace vask::platform
