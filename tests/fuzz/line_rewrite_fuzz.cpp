// libFuzzer target: the streaming rewrite against the whole-buffer model.
// The first bytes choose the rule, the buffer size and the fragments; the
// rest is the file.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/support/rewrite_model.h"

namespace {

// Takes line number pick % 8 (0 to 7); a file with fewer lines yields its last line, e.g. "a\nb"
// with pick 5 gives "b". Bit 0x80 drops one trailing '\r'.
std::string lineOf(const std::string& file, std::uint8_t pick) {
  std::size_t start = 0;
  for (std::uint8_t n = 0; n < pick % 8; ++n) {
    std::size_t lineFeed = file.find('\n', start);
    if (lineFeed == std::string::npos) break;
    start = lineFeed + 1;
  }
  std::size_t end = file.find('\n', start);
  std::string line = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (pick & 0x80 && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first five bytes are choices, so the file begins at data + 5 and may be empty.
  if (size < 5) return 0;
  vask::testing::ModelRequest request;
  request.rule = vask::kEveryRewriteRule[data[0] % std::size(vask::kEveryRewriteRule)];
  // Buffer sizes 0 to 31, so lines often span several refills.
  std::size_t bufferSize = data[1] % 32;
  std::string file(reinterpret_cast<const char*>(data + 5), size - 5);
  request.text = lineOf(file, data[4]) + "\n" + "T";
  request.fragment = lineOf(file, data[2]);
  request.from = lineOf(file, data[2]);
  request.to = lineOf(file, data[3]);
  // Bit 0x40 of data[4] is not read by lineOf, which uses only its low three bits and 0x80.
  bool toldSize = (data[4] & 0x40) != 0;
  // Any difference from the whole-buffer model aborts, which libFuzzer reports as a crash with
  // this input.
  if (vask::testing::streamRewrite(file, request, bufferSize, "", toldSize) !=
      vask::testing::modelRewrite(file, request))
    std::abort();
  return 0;
}
