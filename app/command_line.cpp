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
    "The text and fragments reach each file in the file's own charset: the one a\n"
    "byte-order mark or a declaration in its first 1,024 bytes names (<meta charset>,\n"
    "a Content-Type <meta>, an XML declaration), or UTF-8 when it is valid UTF-8;\n"
    "a file of unknown charset gets them byte for byte. What is typed is taken in\n"
    "the locale's charset at a terminal (UTF-8 in a Windows console), and as UTF-8\n"
    "when redirected, unless it is not valid UTF-8.\n"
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
    "`vask --preview` starts the same menus, but after the summary's yes it first\n"
    "shows what the run would do and writes nothing: each file's change as a\n"
    "unified diff, counts, and warnings (a region with no \"to\" line, a fragment\n"
    "that matches no line, \"Replace files\", a folder without a final\n"
    "separator), then asks \"Edit these files (y/n)?\"; n goes back to the menu.\n"
    "A file that declares a charset other than UTF-8 is shown decoded from it, in\n"
    "the terminal's charset (the locale's; UTF-8 on Windows), its diff for reading.\n"
    "`vask --preview < answers > plan.txt` is a script's dry run. Its exit\n"
    "statuses are those of the menus.\n"
    "\n"
    "Usage: vask | vask --preview | vask --undo | vask --help | vask --version\n"
    "\n";

constexpr std::string_view kUsage = "usage: vask [--preview | --undo | --help | --version]\n";

// A failed standard output (vask --help >/dev/full) is said on standard
// error, and the status is 2.
int print(std::FILE* stream, std::string_view text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return status;
  if (stream == stdout) {
    std::string line = outputFailureLine(std::strerror(errno));
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return kStatusFileError;
}

}  // namespace

bool asksForUndo(int argumentCount, const char* const* arguments) {
  return argumentCount == 2 && std::string_view(arguments[1]) == "--undo";
}

bool asksForPreview(int argumentCount, const char* const* arguments) {
  return argumentCount == 2 && std::string_view(arguments[1]) == "--preview";
}

std::optional<int> answerArguments(int argumentCount, const char* const* arguments) {
  if (argumentCount <= 1 || asksForUndo(argumentCount, arguments) || asksForPreview(argumentCount, arguments))
    return std::nullopt;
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
