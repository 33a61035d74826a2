/*
 * Turns the program's argument list into a CommandLine, or into an exit status when the arguments
 * are answered or refused here. parseArguments answers a lone --version or help request at once on
 * standard output. Otherwise it walks the arguments once: --undo and --show set the Action, and
 * every other "--name" is looked up in kOptions, whose member pointers say whether it sets a
 * RunChoices flag or fills a GivenValues string. A Parser remembers the names seen so that a
 * repeat is refused. Each refusal goes through refuseUsage, which stops the parse at the first
 * problem and leaves its status in answered.
 */
#include "app/command_line.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/help_text.h"
#include "dialogue/stops.h"
#include "platform/program_help.h"

namespace vask {
namespace {

// A failed standard output (vask --help >/dev/full) is said on standard
// error, and the status is 2.
int print(std::FILE* stream, std::string_view text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // A failed write may only show once the buffer is flushed, so the status is trusted only when
  // the flush succeeds and the stream's error flag is clear.
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return status;
  // Only a failed standard output is reported, on standard error; a failure on standard error
  // itself has nowhere else to be said.
  if (stream == stdout) {
    std::string line = outputFailureLine(std::strerror(errno));
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return kStatusFileError;
}

using Flag = bool RunChoices::*;
using Value = std::optional<std::string> GivenValues::*;

// Each entry in kOptions sets exactly one of flag and value; which one is set decides whether the
// option takes a value.
struct Option {
  std::string_view name;
  Flag flag = nullptr;    // a choice, set by naming it
  Value value = nullptr;  // a value, the next argument or after '='
  // Only --no-ignore uses this: naming it clears honourIgnoreFiles.
  bool turnsOff = false;  // the flag is cleared rather than set
};

// Every option, in the order --help lists them.
constexpr std::array kOptions = {
    Option{"--type", nullptr, &GivenValues::type},
    Option{"--folder", nullptr, &GivenValues::folder},
    Option{"--method", nullptr, &GivenValues::method},
    Option{"--fragment", nullptr, &GivenValues::fragment},
    Option{"--fragment-file", nullptr, &GivenValues::fragmentFile},
    Option{"--from", nullptr, &GivenValues::from},
    Option{"--to", nullptr, &GivenValues::to},
    Option{"--chain-name", nullptr, &GivenValues::chainName},
    Option{"--chain-count", nullptr, &GivenValues::chainCount},
    Option{"--text", nullptr, &GivenValues::text},
    Option{"--text-file", nullptr, &GivenValues::textFile},
    Option{"--preview", &RunChoices::preview},
    Option{"--yes", &RunChoices::yes},
    Option{"--batch", &RunChoices::batch},
    Option{"--must-match", &RunChoices::mustMatch},
    Option{"--only-changed", &RunChoices::onlyChanged},
    Option{"--binary", &RunChoices::editBinary},
    Option{"--no-ignore", &RunChoices::honourIgnoreFiles, nullptr, true},
};

// Linear search of kOptions; null for a name not listed, which includes --undo, --show, --help and
// --version.
const Option* optionNamed(std::string_view name) {
  for (const Option& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

// The views in seen point into the caller's arguments, so a Parser must not outlive the vector
// passed to parseArguments.
struct Parser {
  std::vector<std::string_view> seen;

  // The first time an option is given; a second is refused, since in a
  // script it is more often a mistake than a change of mind.
  bool firstTime(std::string_view name) {
    for (std::string_view earlier : seen)
      if (earlier == name) return false;
    seen.push_back(name);
    return true;
  }
};

// These are answered only as the sole argument; next to anything else they are a usage error.
bool onlyAlone(std::string_view argument) {
  return argument == "--version" || argument == "--help" || platform::asksForHelp(argument);
}

}  // namespace

int refuseUsage(const std::string& what) { return print(stderr, "vask: " + what + "\n" + std::string(kUsage), 2); }

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  // Exactly one argument: "vask --version --yes" falls through and is refused in the loop.
  if (arguments.size() == 1 && arguments[0] == "--version") {
    parsed.answered = print(stdout, "vask " VASK_VERSION "\n", 0);
    return parsed;
  }
  if (arguments.size() == 1 && platform::asksForHelp(arguments[0])) {
    parsed.answered = print(stdout, helpText(), 0);
    return parsed;
  }
  Parser parser;
  CommandLine& line = parsed.line;
  bool actionGiven = false;
  bool optionsEnded = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    // Only the first "--" ends the options; every later argument, even another "--", is refused as
    // unexpected, since no plain arguments are taken.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // For example, "foo" gives "unexpected argument foo", and "--help --yes" gives "--help takes
    // no other argument beside it".
    if (optionsEnded || !argument.starts_with("--") || onlyAlone(argument)) {
      parsed.answered = refuseUsage(!optionsEnded && onlyAlone(argument)
                                        ? std::string(argument) + " takes no other argument beside it"
                                        : "unexpected argument " + std::string(argument));
      return parsed;
    }
    // These two are not in kOptions and not recorded by the Parser, so actionGiven is what refuses
    // a second one.
    if (argument == "--undo" || argument == "--show") {
      if (actionGiven) {
        parsed.answered = refuseUsage("--undo and --show cannot be given together, nor twice");
        return parsed;
      }
      actionGiven = true;
      line.action = argument == "--undo" ? Action::Undo : Action::Show;
      continue;
    }
    // The name ends at the first '=': "--text=a=b" has the name "--text" and the value "a=b", and
    // "--yes=1" is refused as taking no value.
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const Option* option = optionNamed(name);
    if (option == nullptr) {
      parsed.answered = refuseUsage("unknown option " + std::string(name));
      return parsed;
    }
    // Duplicates are found by name, so "--type=a --type b" is refused as well.
    if (!parser.firstTime(name)) {
      parsed.answered = refuseUsage(std::string(name) + " is given twice");
      return parsed;
    }
    if (option->flag != nullptr) {
      if (equals != std::string_view::npos) {
        parsed.answered = refuseUsage(std::string(name) + " takes no value");
        return parsed;
      }
      line.choices.*(option->flag) = !option->turnsOff;
      continue;
    }
    if (equals != std::string_view::npos) {
      // "--text=" gives an empty value, which still counts as given.
      line.values.*(option->value) = std::string(argument.substr(equals + 1));
    } else if (index + 1 < arguments.size()) {
      // The next argument is taken whatever it is: "--text --yes" gives the text "--yes".
      line.values.*(option->value) = arguments[++index];
    } else {
      parsed.answered = refuseUsage(std::string(name) + " needs a value");
      return parsed;
    }
    // Set when any value option is given; flags alone leave fromCommandLine as it was.
    line.choices.fromCommandLine = true;
  }
  return parsed;
}

}  // namespace vask
