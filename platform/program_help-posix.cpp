#include "platform/program_help.h"

namespace vask::platform {

bool asksForHelp(std::string_view argument) { return argument == "--help"; }

std::vector<std::string> programArguments(int count, char** arguments) {
  std::vector<std::string> given;
  for (int index = 1; index < count; ++index) given.emplace_back(arguments[index]);
  return given;
}

std::string_view whereTheManualIs() {
  return "The manual: `man vask` once installed (/usr/share/man/man1/vask.1.gz), doc/manual.md\n"
         "in the source, manual.md beside vask.exe in the Windows zip.\n";
}

}  // namespace vask::platform
