#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/raw_console.h"
#include "platform/wait_readable-posix.h"

namespace vask::platform {
namespace {

int terminalDescriptor = -1;
termios savedTerminal{};
bool terminalChanged = false;

// The errors of the first failed read of standard input and write of
// standard output; 0 while none has failed.
int inputError = 0;
int outputError = 0;

}  // namespace

std::string inputFailure() { return inputError == 0 ? std::string() : std::strerror(inputError); }
std::string outputFailure() { return outputError == 0 ? std::string() : std::strerror(outputError); }

void writeErrorOutput(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to say it
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A closed pipe gives EPIPE here, not SIGPIPE, which is ignored so that it
// cannot cut a file in mid-write: the failure is noted, and said and acted
// on where stopping is safe.
void writeRawOutput(std::string_view text) {
  const char* data = text.data();
  std::size_t length = text.size();
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, data, length);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      if (outputError == 0) outputError = written < 0 ? errno : EIO;
      return;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

int readRawInput(std::span<char, kInputCapacity> buffer) {
  for (;;) {
    if (!waitReadable(STDIN_FILENO)) return kInterrupted;
    ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) {
      inputError = errno;
      return kInputFailed;
    }
    if (got == 0) return kEndOfInput;
    return static_cast<int>(got);
  }
}

std::size_t outputColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool outputIsTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// A terminal in line mode keeps at most this many characters of a line.
constexpr std::size_t kTerminalLineLimit = 4095;

std::optional<std::size_t> typedLineLimit() {
  static const bool terminal = isatty(STDIN_FILENO) == 1;
  if (!terminal) return std::nullopt;
  return kTerminalLineLimit;
}

namespace {

// A process outside the terminal's foreground group that touches the
// terminal is stopped by it: a run started in the background must not wait.
bool inForeground() { return tcgetpgrp(terminalDescriptor) == getpgrp(); }

// Unechoed, one key at a time; Ctrl-C still sends its signal.
bool enterKeyMode() {
  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(terminalDescriptor, TCSANOW, &raw) != 0) return false;
  terminalChanged = true;
  return true;
}

// A key such as Delete or F5 sends ESC and more bytes, which may come in
// separate reads: they belong to the same key press, not to what is typed next.
constexpr int kKeySequenceGapMilliseconds = 50;

bool drainKeySequence() {
  for (;;) {
    switch (waitReadableFor(terminalDescriptor, kKeySequenceGapMilliseconds)) {
      case Wait::Readable: {
        char rest[64];
        ssize_t got = read(terminalDescriptor, rest, sizeof rest);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return true;
        break;
      }
      case Wait::TimedOut:
        return true;
      case Wait::StopSignal:
        return false;
      case Wait::Continued:
        return true;
    }
  }
}

}  // namespace

void restoreTerminal() {
  if (!terminalChanged) return;
  // Also from the background (after Ctrl-Z and bg): the terminal allows it
  // while SIGTTOU is blocked, instead of stopping the process.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTTOU);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  tcsetattr(terminalDescriptor, TCSANOW, &savedTerminal);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  terminalChanged = false;
}

bool waitForTerminalKey() {
  flushOutput();
  if (terminalDescriptor < 0) {
    terminalDescriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalDescriptor < 0) return true;  // no terminal: scripted run
  }
  if (!inForeground()) return true;
  if (tcgetattr(terminalDescriptor, &savedTerminal) != 0) return true;
  if (!enterKeyMode()) return true;

  bool keyArrived = true;
  for (bool waiting = true; waiting;) {
    switch (waitReadableFor(terminalDescriptor, -1)) {
      case Wait::StopSignal:
        keyArrived = false;
        waiting = false;
        break;
      case Wait::Continued:
        // Continued after Ctrl-Z: in the foreground again, the shell's
        // settings must go; sent to the background, stop waiting.
        waiting = inForeground() && enterKeyMode();
        break;
      case Wait::TimedOut:
        break;
      case Wait::Readable: {
        char key[64];
        ssize_t got = read(terminalDescriptor, key, sizeof key);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        // A key, or a terminal that went away: either way, go on.
        if (got > 0 && std::string_view(key, static_cast<std::size_t>(got)).find('\x1b') != std::string_view::npos)
          keyArrived = drainKeySequence();
        waiting = false;
        break;
      }
    }
  }
  restoreTerminal();
  return keyArrived;
}

}  // namespace vask::platform
