#include "platform/program_help.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/text-win32.h"

namespace vask::platform {

// Windows programs are asked for help with /?; there is no man there.
bool asksForHelp(std::string_view argument) { return argument == "--help" || argument == "/?"; }

// The narrow arguments are in the ANSI code page, which cannot hold every
// character typed; the wide command line holds them all.
std::vector<std::string> programArguments(int count, char** arguments) {
  std::vector<std::string> given;
  int wideCount = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  if (wide == nullptr) {
    for (int index = 1; index < count; ++index) given.emplace_back(arguments[index]);
    return given;
  }
  for (int index = 1; index < wideCount; ++index) given.push_back(narrow(wide[index]));
  LocalFree(wide);
  return given;
}

std::string_view whereTheManualIs() {
  return "The manual: manual.md beside vask.exe (doc/manual.md in the source, and `man vask`\n"
         "where the Debian package or cmake --install put it on Linux).\n";
}

}  // namespace vask::platform
