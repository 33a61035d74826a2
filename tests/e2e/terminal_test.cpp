// The key pause on a real pseudo-terminal: it waits for one key (all the bytes
// that key sends), does not echo it, and leaves the terminal as it found it,
// also when stopped by Ctrl-C or Ctrl-Z; it does not wait in the background.
// And what a terminal does to typed lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <locale.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {

enum class Input { Pipe, Terminal };
enum class Group { Foreground, Background };

// Runs vask in a process group of its own in the terminal's session, as a
// shell runs "vask &"; ends with vask's status, or 99 when the terminal
// stopped it.
[[noreturn]] void runInBackgroundGroup() {
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execl(VASK_BINARY, "vask", static_cast<char*>(nullptr));
    _exit(127);
  }
  int waitStatus = 0;
  waitpid(child, &waitStatus, WUNTRACED);
  if (WIFSTOPPED(waitStatus)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    _exit(99);
  }
  _exit(statusOf(waitStatus));
}

// vask with the pty as its controlling terminal and standard output, and its
// standard input a pipe the test writes the menu choices into (or the pty).
struct TerminalSession {
  int terminal = -1;
  int input = -1;
  pid_t pid = -1;
  std::string seen;
  std::size_t searchFrom = 0;  // output before this has been waited for already

  explicit TerminalSession(const std::filesystem::path& folder, Input from = Input::Pipe,
                           Group group = Group::Foreground, const char* locale = nullptr) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (from == Input::Pipe) dup2(pipeEnds[0], STDIN_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      if (chdir(folder.c_str()) != 0) _exit(127);
      // The test's own state folder: its records never meet the developer's.
      if (!currentStateHome().empty()) setenv("XDG_STATE_HOME", currentStateHome().c_str(), 1);
      if (locale != nullptr) setenv("LC_ALL", locale, 1);
      if (group == Group::Background) runInBackgroundGroup();
      execl(VASK_BINARY, "vask", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[0]);
    input = pipeEnds[1];
    if (from == Input::Terminal) {
      close(input);
      input = terminal;
    }
  }

  ~TerminalSession() {
    if (input >= 0 && input != terminal) close(input);
    close(terminal);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }

  void type(const std::string& text) { ASSERT_EQ(write(input, text.data(), text.size()), ssize_t(text.size())); }
  void press(const std::string& key) { ASSERT_EQ(write(terminal, key.data(), key.size()), ssize_t(key.size())); }

  // Reads what vask shows until text appears, after what was waited for
  // before, or until the time runs out.
  bool waitFor(const std::string& text, std::chrono::milliseconds patience = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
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

  // Until the key pause has turned echo and line input off: a key pressed
  // before that would be echoed, and wait for a line end.
  bool waitForKeyMode() const {
    return waitUntil([&] { return (localFlags() & (ECHO | ICANON)) == 0; });
  }

  // Types a long line at the terminal piece by piece, reading what it echoes
  // meanwhile so that neither side blocks.
  void typeLongLine(const std::string& line) {
    for (std::size_t at = 0; at < line.size(); at += 256) {
      std::string piece = line.substr(at, 256);
      press(piece);
      waitFor(piece.substr(piece.size() - 1), std::chrono::milliseconds(50));
    }
  }

  int status() {
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    pid = -1;
    return statusOf(waitStatus);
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
  ASSERT_TRUE(session.waitForKeyMode());
  EXPECT_FALSE(session.waitFor("Greetings", kMoment)) << "did not wait for the key";

  std::size_t before = session.seen.size();
  session.press("#");
  ASSERT_TRUE(session.waitFor("Greetings"));
  EXPECT_EQ(session.seen.find('#', before), std::string::npos) << "the key was echoed";
  EXPECT_EQ(session.localFlags() & (ECHO | ICANON), tcflag_t(ECHO | ICANON));

  session.type("~");
  ASSERT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0);
}

TEST(KeyPause, CtrlCOrCtrlBackslashWhileWaitingRestoresTheTerminal) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and signals");
  struct Key {
    const char* bytes;
    int status;
  };
  for (Key key : {Key{"\x03", 130}, Key{"\x1c", 131}}) {
    SCOPED_TRACE(key.status);
    ScratchFolder folder;
    TerminalSession session(folder.path());
    session.type("5\ny\n");
    ASSERT_TRUE(session.waitFor("Press enter to exit"));
    ASSERT_TRUE(session.waitForKeyMode());
    session.press(key.bytes);
    ASSERT_TRUE(session.waitFor("Interrupted. Program terminated."));
    EXPECT_EQ(session.status(), key.status);
    EXPECT_EQ(session.localFlags() & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
  }
}

// Delete, the arrows and the function keys send ESC and more bytes, which
// may arrive apart: the pause takes them all as one key, and none is left for
// the next pause or for the menus.
TEST(KeyPause, TakesEveryByteOfOneKey) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  ScratchFolder folder;
  TerminalSession session(folder.path());
  const char* keys[] = {"\x1b[3~", "\x1b[A", "\x1b[15~", "\x1bOP", "\x1b"};
  for (const char* key : keys) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    session.type("5\ny\n");
    ASSERT_TRUE(session.waitFor("Press enter to exit"));
    ASSERT_TRUE(session.waitForKeyMode());
    // ESC first, the rest a moment later, as over a slow connection.
    session.press(std::string(key, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    session.press(std::string(key + 1));
    ASSERT_TRUE(session.waitFor("Greetings"));
  }
  session.type("5\ny\n");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  ASSERT_TRUE(session.waitForKeyMode());
  EXPECT_FALSE(session.waitFor("Greetings", kMoment)) << "a byte of an earlier key ended this pause";
  session.press("#");
  ASSERT_TRUE(session.waitFor("Greetings"));
  session.type("~");
  ASSERT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0);
}

// After Ctrl-Z the shell puts its own settings back; after fg the pause must
// be unechoed and take a single key again.
TEST(KeyPause, TakesOneKeyAgainAfterStopAndContinue) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and job control");
  ScratchFolder folder;
  TerminalSession session(folder.path());
  session.type("5\ny\n");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  ASSERT_TRUE(session.waitForKeyMode());
  kill(session.pid, SIGSTOP);
  int waitStatus = 0;
  ASSERT_EQ(waitpid(session.pid, &waitStatus, WUNTRACED), session.pid);
  ASSERT_TRUE(WIFSTOPPED(waitStatus));
  termios shell{};
  tcgetattr(session.terminal, &shell);
  shell.c_lflag |= ECHO | ICANON;
  tcsetattr(session.terminal, TCSANOW, &shell);
  kill(session.pid, SIGCONT);

  ASSERT_TRUE(session.waitForKeyMode()) << "echoed or line by line after the continue";
  session.press("#");
  ASSERT_TRUE(session.waitFor("Greetings"));
  session.type("~");
  ASSERT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0);
  EXPECT_EQ(session.localFlags() & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
}

// Started in the background, the pause would be stopped by the terminal.
TEST(KeyPause, DoesNotWaitInTheBackground) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and job control");
  ScratchFolder folder;
  TerminalSession session(folder.path(), Input::Pipe, Group::Background);
  session.type("5\ny\n~");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  EXPECT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0) << "99: the terminal stopped it";
}

// The terminal keeps at most 4,095 characters of a typed line: a value of
// exactly that length may be cut, so it is refused and the old one kept.
TEST(TerminalLines, ValueThatMayHaveBeenCutIsRefused) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  ScratchFolder folder;
  TerminalSession session(folder.path(), Input::Terminal);
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("4\n1\nold\n\n");
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("4\n1\n");
  ASSERT_TRUE(session.waitFor("ENTER:\r\n"));
  session.typeLongLine(std::string(5000, 'x'));
  session.press("\n");
  EXPECT_TRUE(session.waitFor("may have been cut. The old value is kept."));
  EXPECT_TRUE(session.waitFor("\"Change text (use file)\""));
  session.press("\n5\n");
  EXPECT_TRUE(session.waitFor("Text to insert: old\r\n"));
  session.press("n\n");
  ASSERT_TRUE(session.waitFor("Data incorrect. Program terminated."));
  EXPECT_EQ(session.status(), 0);
}

// What is typed at a terminal is in the locale's charset: in an ISO-8859-1
// locale "é" is the one byte E9, which reaches each file in its own charset,
// and an undeclared file as it was typed unless the file is valid UTF-8.
TEST(TerminalCharset, TextTypedInALatin1LocaleReachesEachFileInItsCharset) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  constexpr const char* kLocale = "en_US.ISO-8859-1";
  locale_t installed = newlocale(LC_CTYPE_MASK, kLocale, static_cast<locale_t>(nullptr));
  if (installed == static_cast<locale_t>(nullptr))
    GTEST_SKIP() << "the locale " << kLocale << " is not installed (.ci/run makes it with localedef)";
  freelocale(installed);
  struct File {
    const char* name;
    std::string before;
    std::string textIn;
  };
  const std::vector<File> files = {
      {"a.html", "<meta charset=\"utf-8\">\n", "<p>Caf\xC3\xA9</p>"},
      {"b.html", "<meta charset=\"windows-1252\">\n", "<p>Caf\xE9</p>"},
      {"c.html", "<meta charset=\"koi8-r\">\n", "<p>Caf&#233;</p>"},
      {"d.html", "<p>\xFC</p>\n", "<p>Caf\xE9</p>"},
      {"e.html", "<p>\xC3\xBC</p>\n", "<p>Caf\xC3\xA9</p>"},
  };
  ScratchFolder folder;
  for (const File& file : files) writeFile(folder.path() / file.name, file.before);
  TerminalSession session(folder.path(), Input::Terminal, Group::Foreground, kLocale);
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("1\nhtml\n\n");
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("3\n1\n");
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("4\n1\n");
  ASSERT_TRUE(session.waitFor("ENTER:\r\n"));
  session.press("<p>Caf\xE9</p>\n\n");
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("5\ny\n");
  ASSERT_TRUE(session.waitFor("Press enter to exit"));
  session.press("\n");
  ASSERT_TRUE(session.waitFor("5. Add/Change files"));
  session.press("~\n");
  ASSERT_TRUE(session.waitFor("Have a nice day!"));
  EXPECT_EQ(session.status(), 0);
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(readFile(folder.path() / file.name), file.textIn + "\n" + file.before + "\n" + kMarker);
  }
}

}  // namespace
}  // namespace vask::testing
