#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/console.h"
#include "platform/raw_console.h"

namespace vask::platform {
namespace {

// Output is gathered here, so that a menu reaches the system in one write.
constexpr std::size_t kOutputCapacity = 64 * 1024;
char outputBuffer[kOutputCapacity];
std::size_t outputLength = 0;

// The transient line: how many columns it covers while it is shown (0: none
// is), and whether one was erased since the last output, which left the
// cursor at the start of the line that output's leading line end opens.
constexpr std::size_t kTransientCapacity = 128;
std::size_t transientLength = 0;
bool lineEndAlreadyShown = false;

}  // namespace

void writeOutput(std::string_view text) {
  if (text.empty()) return;
  eraseTransientLine();
  if (lineEndAlreadyShown) {
    lineEndAlreadyShown = false;
    if (text.front() == '\n') text.remove_prefix(1);
  }
  if (text.size() >= kOutputCapacity) {
    flushOutput();
    writeRawOutput(text);
    return;
  }
  if (outputLength + text.size() > kOutputCapacity) flushOutput();
  for (char c : text) outputBuffer[outputLength++] = c;
}

void flushOutput() {
  writeRawOutput(std::string_view(outputBuffer, outputLength));
  outputLength = 0;
}

namespace {

// The most columns the line may cover: fewer than the terminal has, since a
// line that reaches its last column, or goes beyond it, wraps onto the next,
// and the CR that rewrites it would then go back only to the start of that
// one, leaving a stale line above at every rewrite.
std::size_t transientRoom() {
  std::size_t columns = outputColumns();
  return columns > 1 ? std::min(columns - 1, kTransientCapacity) : kTransientCapacity;
}

}  // namespace

// Made in a fixed buffer: the line is shown while a file is partly written,
// when no memory may be asked for.
void showTransientLine(std::string_view text) {
  const std::size_t room = transientRoom();
  text = text.substr(0, room);
  char line[kTransientCapacity + 1];
  std::size_t length = 0;
  line[length++] = transientLength > 0 || lineEndAlreadyShown ? '\r' : '\n';
  for (char c : text) line[length++] = c;
  // A shorter line than the one shown covers the rest of it with spaces.
  for (std::size_t column = text.size(); column < std::min(transientLength, room); ++column) line[length++] = ' ';
  flushOutput();  // what was written before shows above the line
  writeRawOutput(std::string_view(line, length));
  transientLength = std::max(transientLength, text.size());
  lineEndAlreadyShown = false;
}

void eraseTransientLine() {
  if (transientLength == 0) return;
  char line[kTransientCapacity + 2];
  std::size_t length = 0;
  line[length++] = '\r';
  for (std::size_t column = 0; column < std::min(transientLength, transientRoom()); ++column) line[length++] = ' ';
  line[length++] = '\r';
  writeRawOutput(std::string_view(line, length));
  transientLength = 0;
  lineEndAlreadyShown = true;
}

}  // namespace vask::platform
