/*
 * Builds the text that vask --help prints. A fixed description of what the program does and of its
 * options, with the version joined in at compile time, is followed by the shared usage lines and
 * the platform's note on where the manual is. parseArguments prints it only when a help request is
 * the sole argument.
 */
#include "app/help_text.h"

#include "platform/program_help.h"

namespace vask {
namespace {

// VASK_VERSION is joined to the next literal at compile time, so it must be a string literal
// macro. The closing blank line keeps the usage lines, which come next, apart from the option
// list.
constexpr std::string_view kHelp =
    "vask " VASK_VERSION
    ": edits every file of one type in one folder in a single run: inserts a text at\n"
    "the beginning or the end, replaces every line equal to a fragment or a region from\n"
    "a \"from\" line to a \"to\" line, overwrites the files, or creates numbered files;\n"
    "every file it writes ends with a marker line. A folder typed as\n"
    "pages/**/ takes that folder and every folder below it (.gitignore files honoured).\n"
    "Texts reach each file in the file's own charset. Binary files are skipped.\n"
    "Started without arguments, it is driven by its\n"
    "numbered menus (a digit and Enter for each choice, ~ to quit).\n"
    "\n"
    "Options preset the menus (a run then asks as usual), or with --batch run alone:\n"
    "  --type TYPE[,TYPE...]  --folder FOLDER       (menus 1 and 2)\n"
    "  --method begin|end|line|line-from-file|region|replace|chain  (or 1 to 7)\n"
    "  --fragment TEXT | --fragment-file FILE     (line, line-from-file)\n"
    "  --from LINE --to LINE                      (region)\n"
    "  --chain-name NAME --chain-count N          (chain)\n"
    "  --text TEXT | --text-file FILE             (menu 4)\n"
    "  --yes           answer y to go on (not to an undo's \"leave it for good\")\n"
    "  --batch         no menus, no input read, no key waited for\n"
    "  --preview       show each run as a diff before it edits (with --batch: a dry run)\n"
    "  --must-match    write nothing when no file or no line matched (status 1)\n"
    "  --only-changed  leave alone a file the method would not change\n"
    "  --binary        edit binary files too     --no-ignore   walk past .gitignore\n"
    "  --OPTION=VALUE works too; -- ends the options.\n"
    "Example: vask --batch --yes --type html --folder 'site/**/' --method line \\\n"
    "           --fragment '<p>old</p>' --text '<p>new</p>'\n"
    "\n"
    "vask --undo takes back the newest run not yet taken back; vask --show shows what it\n"
    "changed. Each run keeps a record in $XDG_STATE_HOME/vask (%LOCALAPPDATA%\\vask on\n"
    "Windows). The exit statuses are listed under EXIT STATUS in the manual.\n"
    "\n";

}  // namespace

// A new string is built on each call, in this order: the description, kUsage, and then the
// manual's location.
std::string helpText() {
  std::string help(kHelp);
  help += kUsage;
  help += platform::whereTheManualIs();
  return help;
}

}  // namespace vask
