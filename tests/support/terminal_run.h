#pragma once
// Runs vask at a pseudo-terminal: the terminal is its controlling terminal
// and its standard output, and its standard input is a pipe holding the
// script. The terminal passes vask's bytes as written (no CR added before an
// LF), and each key pause ("Press enter to exit") is answered with a key once
// the pause has turned echo off, unless the run is to press nothing.
#include <filesystem>
#include <string>
#include <vector>

namespace vask::testing {

struct TerminalOptions {
  std::filesystem::path stateHome = {};  // XDG_STATE_HOME; the test's own when empty
  std::vector<std::string> arguments = {};
  std::string slow = {};       // VASK_SLOW, for the fault-injecting build
  std::string binary = {};     // the vask to run; VASK_BINARY when empty
  unsigned short columns = 0;  // the terminal's width, when not the pseudo-terminal's own
  bool pressKeys = true;       // answer each key pause
};

struct TerminalRun {
  std::string output;  // every byte vask wrote to the terminal
  double seconds = 0;  // from its start to its end
  int status = -1;     // exit status, or 128 + signal number (137 when it had to be killed)
  bool ended = false;  // it ended on its own, before the deadline
};

TerminalRun runAtTerminal(const std::filesystem::path& folder, const std::string& input,
                          const TerminalOptions& options = {});

}  // namespace vask::testing
