// The streaming rewrite against a plain whole-buffer model of each rule, on
// random bytes rich in line ends, CRs, NULs, Ctrl-Z and byte-order marks, with
// buffers small enough that every line and piece crosses a buffer boundary.
#include "editor/line_rewrite.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dialogue/byte_order_mark.h"
#include "editor/markers.h"
#include "tests/support/rewrite_model.h"

namespace vask {
namespace {

using testing::ModelRequest;
using testing::modelRewrite;
using testing::streamRewrite;
const std::string kBom(kByteOrderMark);

std::string randomBytes(std::mt19937& random, std::size_t length) {
  static const char kAlphabet[] = {'a', 'b', 'q', '\n', '\n', '\r', '\0', '\x1a', '\xEF', '\xBB', '\xBF', 'x'};
  std::string bytes;
  while (bytes.size() < length) {
    char c = kAlphabet[random() % sizeof kAlphabet];
    // Now and then a long run, so some lines are longer than any buffer.
    std::size_t repeat = random() % 40 == 0 ? random() % 300 : 1;
    bytes.append(repeat, c);
  }
  return bytes;
}

// A fragment that really occurs: one of the input's lines, or a random one.
std::string pickLine(std::mt19937& random, const std::string& input) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = input.find('\n'); lf != std::string::npos; lf = input.find('\n', start)) {
    std::string line = input.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r' && random() % 2) line.pop_back();
    lines.push_back(line);
    start = lf + 1;
  }
  lines.push_back(input.substr(start));
  if (random() % 5 == 0) return randomBytes(random, random() % 4);
  return lines[random() % lines.size()];
}

TEST(LineRewrite, MatchesTheWholeBufferModelOnRandomInput) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 4000; ++round) {
    std::string input = randomBytes(random, random() % 400);
    if (random() % 4 == 0) input = kBom + input;
    ModelRequest model{kEveryRewriteRule[random() % std::size(kEveryRewriteRule)], randomBytes(random, random() % 12),
                       "", "", ""};
    model.fragment = pickLine(random, input);
    model.from = pickLine(random, input);
    model.to = pickLine(random, input);
    std::size_t bufferSize = random() % 3 == 0 ? 1 << 16 : random() % 24;
    std::string stale = random() % 3 == 0 ? randomBytes(random, 1000) : "";
    // Told the size, a file that fits is read once and kept in memory.
    bool toldSize = random() % 2 == 0;
    ASSERT_EQ(streamRewrite(input, model, bufferSize, stale, toldSize), std::optional(modelRewrite(input, model)))
        << "round " << round << " rule " << static_cast<int>(model.rule) << " buffer " << bufferSize
        << (toldSize ? " told the size" : "");
  }
}

TEST(LineRewrite, ComparesLongLinesWhole) {
  std::string longLine(3000, 'x');
  ModelRequest replace{RewriteRule::ReplaceEqualLines, "T", longLine, "", ""};
  EXPECT_EQ(streamRewrite("a\n" + longLine + "\nb\n", replace, 1 << 20), "a\nT\nb\n\n" + std::string(kMarker));

  // A line whose first characters equal the fragment is another line.
  std::string prefix(1023, 'y');
  ModelRequest prefixOnly{RewriteRule::ReplaceEqualLines, "T", prefix, "", ""};
  std::string input = std::string(5000, 'y') + "\n";
  EXPECT_EQ(streamRewrite(input, prefixOnly, 1100), input + "\n" + std::string(kMarker));
}

}  // namespace
}  // namespace vask
