#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/stops.h"
#include "platform/program_help.h"

namespace vask {
namespace {

constexpr std::string_view kHelp =
    "vask " VASK_VERSION
    ": edits every file of one type in one folder in a single run.\n"
    "It inserts a text at the beginning or the end of each file, replaces every line\n"
    "equal to a fragment, replaces a region of lines from a \"from\" line up to a \"to\"\n"
    "line, overwrites the files with the text, or creates a numbered series of new\n"
    "files; every file it writes ends with a marker line. A folder typed as\n"
    "pages/**/ takes that folder and every folder below it.\n"
    "\n"
    "Started without arguments, it is driven by its\n"
    "numbered menus (a digit and Enter for each choice, ~ to quit).\n"
    "\n"
    "Each run that edits files keeps a record of what it took out of them in\n"
    "$XDG_STATE_HOME/vask (%LOCALAPPDATA%\\vask on Windows); the records of the\n"
    "last 100 runs are kept while they fit in 256 MiB. `vask --undo` says what the\n"
    "newest run not yet taken back did, asks (y/n) and puts back every file that\n"
    "still holds what that run wrote; the next `vask --undo` takes back the run\n"
    "before. Its exit status: 0 all put back (or nothing to undo, or no), 1 some\n"
    "files left because they changed since that run, 2 an error.\n"
    "\n"
    "Usage: vask | vask --undo | vask --help | vask --version\n"
    "\n";

constexpr std::string_view kUsage = "usage: vask [--undo | --help | --version]\n";

// A failed standard output (vask --help >/dev/full) is said on standard
// error, and the status is 2.
int print(std::FILE* stream, std::string_view text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return status;
  if (stream == stdout) {
    FailureText failure = failureText(Failure::StandardOutput);
    std::string line(failure.beforeName);
    line += failure.beforeReason;
    line += std::strerror(errno);
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return kStatusFileError;
}

}  // namespace

bool asksForUndo(int argumentCount, const char* const* arguments) {
  return argumentCount == 2 && std::string_view(arguments[1]) == "--undo";
}

std::optional<int> answerArguments(int argumentCount, const char* const* arguments) {
  if (argumentCount <= 1 || asksForUndo(argumentCount, arguments)) return std::nullopt;
  std::string_view argument = arguments[1];
  if (argumentCount == 2 && argument == "--version") return print(stdout, "vask " VASK_VERSION "\n", 0);
  if (argumentCount == 2 && platform::asksForHelp(argument)) {
    std::string help(kHelp);
    help += platform::whereTheManualIs();
    return print(stdout, help, 0);
  }
  return print(stderr, kUsage, 2);
}

}  // namespace vask
