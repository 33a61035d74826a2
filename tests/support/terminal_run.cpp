/*
 * Starts vask under forkpty with standard input replaced by a pipe that already holds the whole
 * script. It then reads the terminal until vask ends or twice kPatience has passed, answering each
 * key pause once echo is off. A child still running at the deadline is killed, then reaped, and
 * the output, time and status are returned.
 */
#include "tests/support/terminal_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {

TerminalRun runAtTerminal(const std::filesystem::path& folder, const std::string& input,
                          const TerminalOptions& options) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  const auto started = std::chrono::steady_clock::now();
  int terminal = -1;
  winsize size{24, options.columns, 0, 0};
  const std::filesystem::path stateHome = options.stateHome.empty() ? currentStateHome() : options.stateHome;
  const std::string binary = options.binary.empty() ? std::string(VASK_BINARY) : options.binary;
  // The window size is passed only when columns is set; otherwise the pseudo-terminal keeps its
  // own.
  pid_t pid = forkpty(&terminal, nullptr, nullptr, options.columns == 0 ? nullptr : &size);
  if (pid == 0) {
    termios settings{};
    tcgetattr(STDOUT_FILENO, &settings);
    // Clearing OPOST on the child's side stops the terminal from putting a CR before each LF vask
    // writes.
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(STDOUT_FILENO, TCSANOW, &settings);
    // Only standard input is swapped for the pipe; the terminal stays the controlling terminal and
    // standard output.
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!options.slow.empty()) setenv("VASK_SLOW", options.slow.c_str(), 1);
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("vask")};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[0]);
  EXPECT_EQ(write(pipeEnds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Closing the write end gives vask end-of-input right after the script.
  close(pipeEnds[1]);

  TerminalRun run;
  std::size_t pausesAnswered = 0;
  const auto deadline = started + 2 * kPatience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd watched{terminal, POLLIN, 0};
    // A failed or timed-out poll ends the loop without setting ended, which leads to the kill
    // below.
    if (left <= 0 || poll(&watched, 1, static_cast<int>(left)) <= 0) break;
    char chunk[4096];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) {  // vask has ended: the terminal is gone
      run.ended = true;
      break;
    }
    run.output.append(chunk, static_cast<std::size_t>(got));
    if (!options.pressKeys) continue;
    std::size_t pauses = 0;
    // Pauses are counted over all output so far, and pausesAnswered keeps each one answered only
    // once.
    for (std::size_t at = 0; (at = run.output.find("Press enter to exit", at)) != std::string::npos; ++at) ++pauses;
    for (; pausesAnswered < pauses; ++pausesAnswered) {
      // Once the pause has turned echo off, so that the key is not shown.
      EXPECT_TRUE(waitUntil([&] {
        termios settings{};
        return tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
      }));
      EXPECT_EQ(write(terminal, "k", 1), 1);
    }
  }
  // SIGKILL makes status 137 through statusOf.
  if (!run.ended) kill(pid, SIGKILL);  // past its deadline: a hang
  int waitStatus = 0;
  waitpid(pid, &waitStatus, 0);
  close(terminal);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.status = statusOf(waitStatus);
  return run;
}

}  // namespace vask::testing
