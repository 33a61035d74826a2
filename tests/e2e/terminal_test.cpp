// The key pause on a real pseudo-terminal: it waits for one key, does not echo
// it, and leaves the terminal as it found it, also when stopped by Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {

// vask with the pty as its controlling terminal and standard output, and its
// standard input a pipe the test writes the menu choices into.
struct TerminalSession {
  int terminal = -1;
  int input = -1;
  pid_t pid = -1;
  std::string seen;
  std::size_t searchFrom = 0;  // output before this has been waited for already

  explicit TerminalSession(const std::filesystem::path& folder) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      dup2(pipeEnds[0], STDIN_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      if (chdir(folder.c_str()) != 0) _exit(127);
      execl(VASK_BINARY, "vask", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[0]);
    input = pipeEnds[1];
  }

  ~TerminalSession() {
    if (input >= 0) close(input);
    close(terminal);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }

  void type(const std::string& text) { ASSERT_EQ(write(input, text.data(), text.size()), ssize_t(text.size())); }
  void press(const std::string& key) { ASSERT_EQ(write(terminal, key.data(), key.size()), ssize_t(key.size())); }

  // Reads what vask shows until text appears, after what was waited for
  // before, or until the time runs out.
  bool waitFor(const std::string& text, int milliseconds = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      if (std::size_t at = seen.find(text, searchFrom); at != std::string::npos) {
        searchFrom = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd watched{terminal, POLLIN, 0};
      if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[4096];
      ssize_t got = read(terminal, chunk, sizeof chunk);
      if (got <= 0) return false;
      seen.append(chunk, static_cast<std::size_t>(got));
    }
  }

  tcflag_t localFlags() const {
    termios settings{};
    tcgetattr(terminal, &settings);
    return settings.c_lflag;
  }

  int status() {
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    pid = -1;
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  }
};

TEST(KeyPause, WaitsForOneUnechoedKeyAndRestoresTheTerminal) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  ScratchFolder folder;
  TerminalSession session(folder.path());
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  ASSERT_NE(session.localFlags() & ECHO, 0u);

  session.type("5\ny\n");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  // Still waiting, in raw mode, with nothing typed.
  EXPECT_FALSE(session.waitFor("Greetings", 500));
  EXPECT_EQ(session.localFlags() & (ECHO | ICANON), 0u);

  std::size_t before = session.seen.size();
  session.press("#");
  ASSERT_TRUE(session.waitFor("Greetings"));
  EXPECT_EQ(session.seen.find('#', before), std::string::npos) << "the key was echoed";
  EXPECT_EQ(session.localFlags() & (ECHO | ICANON), tcflag_t(ECHO | ICANON));

  session.type("~");
  ASSERT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0);
}

TEST(KeyPause, CtrlCWhileWaitingRestoresTheTerminal) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and signals");
  ScratchFolder folder;
  TerminalSession session(folder.path());
  session.type("5\ny\n");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  EXPECT_FALSE(session.waitFor("Greetings", 300));
  session.press("\x03");
  ASSERT_TRUE(session.waitFor("Interrupted. Program terminated."));
  EXPECT_EQ(session.status(), 130);
  EXPECT_EQ(session.localFlags() & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

}  // namespace
}  // namespace vask::testing
