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

}  // namespace

void writeOutput(std::string_view text) {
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

}  // namespace vask::platform
