#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/console.h"
#include "platform/wait_readable-posix.h"

namespace vask::platform {
namespace {

constexpr std::size_t kInputCapacity = 64 * 1024;
char inputBuffer[kInputCapacity];
std::size_t inputBegin = 0;
std::size_t inputEnd = 0;
bool inputEnded = false;

constexpr std::size_t kOutputCapacity = 64 * 1024;
char outputBuffer[kOutputCapacity];
std::size_t outputLength = 0;

int terminalDescriptor = -1;
termios savedTerminal{};
bool terminalChanged = false;

void writeRaw(const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(STDOUT_FILENO, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a broken standard output
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Refills the input buffer; false at the end of input, kInterrupted via flag.
int refillInput() {
  if (inputEnded) return kEndOfInput;
  flushOutput();  // the user must see the prompt before we wait
  for (;;) {
    if (!waitReadable(STDIN_FILENO)) return kInterrupted;
    ssize_t got = read(STDIN_FILENO, inputBuffer, kInputCapacity);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      inputEnded = true;
      return kEndOfInput;
    }
    inputBegin = 0;
    inputEnd = static_cast<std::size_t>(got);
    return 0;
  }
}

int rawPeek() {
  if (inputBegin == inputEnd) {
    int status = refillInput();
    if (status != 0) return status;
  }
  return static_cast<unsigned char>(inputBuffer[inputBegin]);
}

}  // namespace

int peekInputByte() { return rawPeek(); }

int readInputByte() {
  int byte = peekInputByte();
  if (byte >= 0) ++inputBegin;
  return byte;
}

void writeOutput(std::string_view text) {
  if (text.size() >= kOutputCapacity) {
    flushOutput();
    writeRaw(text.data(), text.size());
    return;
  }
  if (outputLength + text.size() > kOutputCapacity) flushOutput();
  for (char c : text) outputBuffer[outputLength++] = c;
}

void flushOutput() {
  writeRaw(outputBuffer, outputLength);
  outputLength = 0;
}

void restoreTerminal() {
  if (terminalChanged) {
    tcsetattr(terminalDescriptor, TCSANOW, &savedTerminal);
    terminalChanged = false;
  }
}

bool waitForTerminalKey() {
  flushOutput();
  if (terminalDescriptor < 0) {
    terminalDescriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminalDescriptor < 0) return true;  // no terminal: scripted run
  }
  if (tcgetattr(terminalDescriptor, &savedTerminal) != 0) return true;
  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(terminalDescriptor, TCSANOW, &raw) != 0) return true;
  terminalChanged = true;

  bool keyArrived = true;
  for (;;) {
    if (!waitReadable(terminalDescriptor)) {
      keyArrived = false;
      break;
    }
    char key;
    ssize_t got = read(terminalDescriptor, &key, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;  // a key, or a terminal that went away: either way, go on
  }
  restoreTerminal();
  return keyArrived;
}

}  // namespace vask::platform
