#include <cstddef>

#include "platform/console.h"
#include "platform/raw_console.h"

namespace vask::platform {
namespace {

// Typed input is read in large pieces and handed out a byte at a time.
char inputBuffer[kInputCapacity];
std::size_t inputBegin = 0;
std::size_t inputEnd = 0;
// kEndOfInput or kInputFailed once standard input has ended or failed; 0
// while it has not.
int inputEnded = 0;

// 0 when the buffer holds new bytes, otherwise kEndOfInput, kInputFailed or
// kInterrupted.
int refillInput() {
  if (inputEnded != 0) return inputEnded;
  flushOutput();  // the user must see the prompt before we wait
  int got = readRawInput(inputBuffer);
  if (got == kEndOfInput || got == kInputFailed) inputEnded = got;
  if (got < 0) return got;
  inputBegin = 0;
  inputEnd = static_cast<std::size_t>(got);
  return 0;
}

}  // namespace

int peekInputByte() {
  if (inputBegin == inputEnd) {
    int status = refillInput();
    if (status != 0) return status;
  }
  return static_cast<unsigned char>(inputBuffer[inputBegin]);
}

int readInputByte() {
  int byte = peekInputByte();
  if (byte >= 0) ++inputBegin;
  return byte;
}

}  // namespace vask::platform
