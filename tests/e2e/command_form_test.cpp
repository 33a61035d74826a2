// At a terminal the summary gives the run as a command; that command, run
// by a shell in a copy of the same folder, does the same run. And a run
// alone waits for no key at a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// vask with a pseudo-terminal as its controlling terminal and standard
// output, the menu choices typed into a pipe; all it writes until it ends.
struct TerminalRun {
  std::string output;
  bool ended = false;  // before the deadline, with nothing pressed unless asked
};

TerminalRun runAtATerminal(const fs::path& folder, const std::string& typed, const std::vector<std::string>& arguments,
                           bool pressKeys) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("XDG_STATE_HOME", currentStateHome().c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("vask")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(VASK_BINARY, argv.data());
    _exit(127);
  }
  close(pipeEnds[0]);
  EXPECT_EQ(write(pipeEnds[1], typed.data(), typed.size()), ssize_t(typed.size()));
  close(pipeEnds[1]);
  TerminalRun run;
  std::string& seen = run.output;
  bool pressed = !pressKeys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd watched{terminal, POLLIN, 0};
    if (left <= 0 || poll(&watched, 1, static_cast<int>(left)) <= 0) break;
    char chunk[4096];
    ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) {  // the terminal's other end closed: vask has ended
      run.ended = true;
      break;
    }
    seen.append(chunk, static_cast<std::size_t>(got));
    // The key the pause after the run waits for, pressed once.
    if (!pressed && seen.find("Press enter to exit") != std::string::npos) {
      pressed = true;
      EXPECT_EQ(write(terminal, "\r", 1), 1);
    }
  }
  close(terminal);
  kill(pid, SIGKILL);  // only if it is still there past its deadline
  waitpid(pid, nullptr, 0);
  return run;
}

void writeSite(const fs::path& root) {
  writeFile(root / "site" / "a.html", "<p>it's \"old\"</p>\nb\n");
  writeFile(root / "site" / "blog" / "c.html", "$HOME `x`\n<p>it's \"old\"</p>\n");
}

TEST(CommandForm, TheRunAsACommandDoesTheSameRunWhenAShellRunsIt) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and a POSIX shell");
  // Values a shell would read otherwise: quotes, $, `, spaces, a backslash.
  const std::string fragment = "<p>it's \"old\"</p>";
  const std::string text = "<p>new & $HOME `date` \\ 'x'</p>";
  ScratchFolder menus;
  writeSite(menus.path());
  const std::string shown = runAtATerminal(menus.path(),
                                           typeFileType("html") + typeDirectory("site/**/") + chooseReplace(fragment) +
                                               typeText(text) + "5\ny\n~",
                                           {}, true)
                                .output;
  const std::string prefix = "As a command: ";
  const std::size_t at = shown.find(prefix);
  ASSERT_NE(at, std::string::npos) << shown;
  std::string command = shown.substr(at + prefix.size(), shown.find('\n', at) - at - prefix.size());
  if (command.ends_with('\r')) command.pop_back();  // the terminal's line end
  EXPECT_NE(readFile(menus.path() / "site" / "a.html").find(text), std::string::npos) << shown;

  ScratchFolder shell;
  writeSite(shell.path());
  ASSERT_TRUE(command.starts_with("vask ")) << command;
  writeFile(shell.path() / "run.sh", "cd '" + shell.path().string() + "' && XDG_STATE_HOME='" +
                                         shell.stateHome().string() + "' '" VASK_BINARY "'" + command.substr(4) +
                                         " </dev/null >output 2>&1\n");
  const std::string run = "setsid -w sh '" + (shell.path() / "run.sh").string() + "'";
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 0) << command << "\n" << readFile(shell.path() / "output");
  EXPECT_EQ(readTree(shell.path() / "site"), readTree(menus.path() / "site")) << command;
}

TEST(CommandForm, ARunAloneAtATerminalWaitsForNoKey) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  ScratchFolder folder;
  writeSite(folder.path());
  TerminalRun run = runAtATerminal(
      folder.path(), "",
      {"--batch", "--yes", "--type", "html", "--folder", "site/", "--method", "begin", "--text", "T"}, false);
  EXPECT_TRUE(run.ended) << run.output;
  EXPECT_NE(run.output.find("Now OK"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Press enter"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("As a command"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html").substr(0, 2), "T\n");
}

}  // namespace
}  // namespace vask::testing
