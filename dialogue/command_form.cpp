/*
 * Builds one shell command that repeats a job without the menus. It starts with "vask", then adds
 * options in a fixed order, each value quoted by platform::quotedForShell, then on/off flags.
 * Which fragment options are written depends on the method's row in methodRow; --yes and --batch
 * are always added.
 */
#include "dialogue/command_form.h"

#include <string_view>

#include "platform/shell_quote.h"

namespace vask {

std::string commandFor(const Job& job) {
  std::string command = "vask";
  // Each value is quoted on its own, so a folder holding spaces or quotes stays a single argument.
  auto option = [&](std::string_view name, std::string_view value) {
    command += ' ';
    command += name;
    command += ' ';
    command += platform::quotedForShell(value);
  };
  auto flag = [&](bool chosen, std::string_view name) {
    if (!chosen) return;
    command += ' ';
    command += name;
  };
  option("--type", fileTypesText(job));
  option("--folder", job.directory);
  // --method is written only when a method is chosen; the switch below still reads the row for
  // EditMethod::None.
  if (job.method != EditMethod::None) option("--method", methodOptionName(job.method));
  const MethodTakes takes = methodRow(job.method).takes;
  switch (takes) {
    case MethodTakes::Fragment:
    case MethodTakes::FragmentFromFile:  // the file's text, as it was read
      option("--fragment", job.replaceFragment);
      break;
    case MethodTakes::FromTo:
      option("--from", job.fromFragment);
      option("--to", job.toFragment);
      break;
    case MethodTakes::Chain:
      option("--chain-name", job.chainName);
      option("--chain-count", std::to_string(job.chainCount));
      break;
    case MethodTakes::Nothing:
      break;
  }
  option("--text", job.insertText);
  flag(job.choices.preview, "--preview");
  flag(job.choices.mustMatch, "--must-match");
  flag(job.choices.onlyChanged, "--only-changed");
  flag(job.choices.editBinary, "--binary");
  // Inverted: --no-ignore is written exactly when ignore files are not honoured.
  flag(!job.choices.honourIgnoreFiles, "--no-ignore");
  flag(true, "--yes");
  flag(true, "--batch");
  return command;
}

}  // namespace vask
