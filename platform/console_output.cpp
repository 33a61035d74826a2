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

// Made in a fixed buffer: the line is shown while a file is partly written,
// when no memory may be asked for.
void showTransientLine(std::string_view text) {
  text = text.substr(0, kTransientCapacity);
  char line[kTransientCapacity + 1];
  std::size_t length = 0;
  line[length++] = transientLength > 0 || lineEndAlreadyShown ? '\r' : '\n';
  for (char c : text) line[length++] = c;
  // A shorter line than the one shown covers the rest of it with spaces.
  for (std::size_t column = text.size(); column < transientLength; ++column) line[length++] = ' ';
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
  for (std::size_t column = 0; column < transientLength; ++column) line[length++] = ' ';
  line[length++] = '\r';
  writeRawOutput(std::string_view(line, length));
  transientLength = 0;
  lineEndAlreadyShown = true;
}

}  // namespace vask::platform
