#include "dialogue/console_conventions.h"

#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/process.h"

namespace vask {
namespace {

// Before each byte is taken, the output shown before the read (a menu, a
// prompt) is known to have reached standard output or not.
int nextByteOrStop(int byte) {
  stopIfOutputFailed();
  if (byte == platform::kInterrupted) stopIfInterrupted();
  if (byte == platform::kInputFailed)
    stopProgram(Stop::InputFailed, Failure::StandardInput, "", platform::inputFailure());
  if (byte == platform::kEndOfInput) stopProgram(Stop::EndOfInput);
  return byte;
}

// Typed input reads the same whether lines end in LF or CR LF: a carriage
// return directly before a line feed is dropped, as a text-mode console does.
// One folded byte is looked at ahead; it stays here until it is read.
int lookedAhead = 0;
bool haveLookedAhead = false;

int nextFoldedByte() {
  int byte = platform::readInputByte();
  if (byte != '\r') return byte;
  if (platform::peekInputByte() != '\n') return '\r';
  return platform::readInputByte();
}

int peekByte() {
  if (!haveLookedAhead) {
    lookedAhead = nextByteOrStop(nextFoldedByte());
    haveLookedAhead = true;
  }
  return lookedAhead;
}

// peekByte, but the end of input is a byte like any other: a last line
// without its line end.
int peekByteOrEnd() {
  if (!haveLookedAhead) {
    const int byte = nextFoldedByte();
    if (byte == platform::kEndOfInput) return byte;
    lookedAhead = nextByteOrStop(byte);
    haveLookedAhead = true;
  }
  return lookedAhead;
}

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isSpace(int c) { return c == '\n' || isBlank(c); }

void dropRestOfLine() {
  while (peekByte() != '\n') readCharacter();
}

}  // namespace

void write(std::string_view text) { platform::writeOutput(text); }

void showNow() { platform::flushOutput(); }

void showProgress(bool slowStepFollows) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point lastShown{};
  Clock::time_point now = Clock::now();
  if (slowStepFollows || now - lastShown >= std::chrono::milliseconds(100)) {
    showNow();
    lastShown = now;
  }
}

char readCharacter() {
  int byte = peekByte();
  haveLookedAhead = false;
  return static_cast<char>(byte);
}

void discardOneCharacter() { readCharacter(); }

namespace {

// One line's answer, yes or no, or none when it is neither; its line end is
// left unread.
std::optional<bool> answerOfLine() {
  // Long enough for "yes"; anything longer is no answer either way.
  constexpr std::size_t kLongest = 3;
  std::string word;
  bool tooLong = false;
  for (int next = peekByteOrEnd(); next != '\n' && next != platform::kEndOfInput; next = peekByteOrEnd()) {
    const char c = readCharacter();
    if (isBlank(c)) continue;
    if (word.size() == kLongest) tooLong = true;
    if (!tooLong) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (!tooLong && (word == "y" || word == "yes")) return true;
  if (!tooLong && (word == "n" || word == "no")) return false;
  return std::nullopt;
}

}  // namespace

bool readYesOrNoWord(std::string_view askAgain) {
  for (;;) {
    if (std::optional<bool> answer = answerOfLine()) return *answer;
    readCharacter();  // the line end of the answer refused
    write(askAgain);
  }
}

std::optional<bool> readNextYesOrNoWord(std::string_view askAgain) {
  for (;;) {
    if (peekByteOrEnd() == '\n') readCharacter();  // the last answer's, or a refused one's
    if (peekByteOrEnd() == platform::kEndOfInput) return std::nullopt;
    if (std::optional<bool> answer = answerOfLine()) return *answer;
    write(askAgain);
  }
}

void waitForKey() {
  if (!platform::waitForTerminalKey()) stopIfInterrupted();
}

bool refusedAsCut(std::size_t length) {
  std::optional<std::size_t> limit = platform::typedLineLimit();
  if (!limit || length != *limit) return false;
  write("\nA terminal passes at most " + std::to_string(*limit) +
        " characters of a typed line, so this one may have been cut. The old value is kept. "
        "For a longer text, put it in a file and use \"Change text (use file)\" "
        "(for the line to replace, \"Insert into place (use file)\").\n");
  return true;
}

bool refusedAsName(std::string_view typed) {
  for (char c : typed) {
    if (static_cast<unsigned char>(c) < 32 && c != '\t') {
      write(kControlCharacterRefused);
      return true;
    }
  }
  return false;
}

void reportTooLong(std::size_t maxLength) {
  write("\nToo long: at most " + std::to_string(maxLength) + " characters. The old value is kept.\n");
}

std::size_t readLineBytes(char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  for (char c = readCharacter(); c != '\n'; c = readCharacter()) {
    if (length < capacity) buffer[length] = c;
    ++length;
  }
  return length;
}

bool readCount(std::int32_t& count) {
  while (isSpace(peekByte())) readCharacter();

  bool negative = false;
  if (peekByte() == '-' || peekByte() == '+') negative = readCharacter() == '-';
  bool sawDigit = false;
  bool fits = true;
  std::int64_t value = 0;
  for (int c = peekByte(); c >= '0' && c <= '9'; c = peekByte()) {
    readCharacter();
    sawDigit = true;
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      fits = false;
      value = 0;
    }
  }
  if (negative) value = -value;
  // The number must stand alone on its line: "12abc" is not a count of 12,
  // and in "1 2" the 2 must not be left over to be read as a menu choice.
  while (isBlank(peekByte())) readCharacter();
  bool endsCleanly = peekByte() == '\n';
  if (!sawDigit || !fits || !endsCleanly || value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min()) {
    dropRestOfLine();
    write("\nNot a whole number from -2147483648 to 2147483647. The old value is kept.\n");
    return false;
  }
  count = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace vask
