#include "platform/program_help.h"

namespace vask::platform {

bool asksForHelp(std::string_view argument) { return argument == "--help"; }

std::string_view whereTheManualIs() {
  return "The manual: `man vask`, or README.md beside vask.exe in the Windows zip.\n";
}

}  // namespace vask::platform
