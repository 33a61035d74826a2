#pragma once
// The command line: --version and --help, answered before anything else;
// --undo and --show, which take back or show the newest run instead of
// starting the menus; and the options that preset the menus' values (--type,
// --folder, --method and the method's own, --text) or choose how a run goes
// (--preview, --yes, --batch, --must-match, --only-changed, --binary,
// --no-ignore). Without arguments the menus start as they always have.
#include <optional>
#include <string>
#include <vector>

#include "dialogue/job.h"

namespace vask {

enum class Action { Menus, Undo, Show };

// A value given as an option, exactly as given; applied by option_presets.
struct GivenValues {
  std::optional<std::string> type;
  std::optional<std::string> folder;
  std::optional<std::string> method;
  std::optional<std::string> fragment;
  std::optional<std::string> fragmentFile;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> chainName;
  std::optional<std::string> chainCount;
  std::optional<std::string> text;
  std::optional<std::string> textFile;
};

struct CommandLine {
  Action action = Action::Menus;
  RunChoices choices;
  GivenValues values;
};

// What the arguments ask for; or the exit status when they are answered
// here (--version, --help, or a usage error, said on standard error).
struct ParsedArguments {
  std::optional<int> answered;
  CommandLine line;
};
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// A usage error: "vask: WHAT" and the usage line on standard error; status 2.
int refuseUsage(const std::string& what);

}  // namespace vask
