#include "platform/program_help.h"

namespace vask::platform {

// Windows programs are asked for help with /?; there is no man there.
bool asksForHelp(std::string_view argument) { return argument == "--help" || argument == "/?"; }

std::string_view whereTheManualIs() {
  return "The manual: README.md beside vask.exe, or `man vask` where it is installed.\n";
}

}  // namespace vask::platform
