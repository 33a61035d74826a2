/*
 * POSIX side of the help: only --help asks for it, the arguments are argv's as given, and the
 * manual's line names the installed man page first.
 */
#include "platform/program_help.h"

namespace vask::platform {

bool asksForHelp(std::string_view argument) { return argument == "--help"; }

std::vector<std::string> programArguments(int count, char** arguments) {
  std::vector<std::string> given;
  // From 1: argv[0] is the program's own name, not an argument.
  for (int index = 1; index < count; ++index) given.emplace_back(arguments[index]);
  return given;
}

std::string_view whereTheManualIs() {
  return "The manual: `man vask` once installed (/usr/share/man/man1/vask.1.gz by the Debian\n"
         "package, PREFIX/share/man/man1/vask.1.gz by cmake --install; ./run.sh installs\n"
         "nothing), doc/manual.md in the source (man ./doc/vask.1 there), manual.md beside\n"
         "vask.exe in the Windows zip.\n";
}

}  // namespace vask::platform
