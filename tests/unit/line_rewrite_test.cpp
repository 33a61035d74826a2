// The streaming rewrite against a plain whole-buffer model of each rule, on
// random bytes rich in line ends, CRs, NULs, Ctrl-Z and byte-order marks, with
// buffers small enough that every line and piece crosses a buffer boundary.
#include "editor/line_rewrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "editor/markers.h"
#include "platform/unicode.h"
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

// A file in UTF-16 of either byte order, with the UTF-8 of each of its lines
// beside it, so that fragments can be picked from its real lines. Rich in the
// code units that look like line ends byte by byte (U+0A0D, U+0D0A, U+010A),
// surrogate pairs, unpaired halves, NUL and Ctrl-Z; now and then an odd byte
// at the end, as a damaged file has.
struct Utf16File {
  std::string bytes;
  std::vector<std::string> lines;  // UTF-8, line ends left out
};

Utf16File randomUtf16File(std::mt19937& random, std::size_t units, Utf16Order order) {
  struct Symbol {
    const char* utf8;
    std::u16string units;
  };
  static const Symbol kSymbols[] = {
      {"a", u"a"},
      {"q", u"q"},
      {"\n", u"\n"},
      {"\n", u"\n"},
      {"\r", u"\r"},
      {"\x00", std::u16string(1, u'\0')},
      {"\x1a", u"\x1a"},
      {"\xC3\xBC", u"\u00fc"},
      {"\xE2\x82\xAC", u"\u20ac"},
      {"\xE0\xA8\x8D", u"\u0a0d"},
      {"\xE0\xB4\x8A", u"\u0d0a"},
      {"\xC4\x8A", u"\u010a"},
      {"\xF0\x9F\x93\x84", u"\U0001F4C4"},
      {"\xED\xA0\xBD", u"\xD83D"},  // an unpaired first half, as the Windows build carries it
  };
  Utf16File file;
  file.bytes = order == Utf16Order::LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
  file.lines.emplace_back();
  for (std::size_t n = 0; n < units; ++n) {
    const Symbol& symbol = kSymbols[random() % std::size(kSymbols)];
    std::size_t repeat = random() % 40 == 0 ? random() % 300 : 1;
    for (std::size_t r = 0; r < repeat; ++r) {
      for (char16_t unit : symbol.units) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        file.bytes += order == Utf16Order::LittleEndian ? low : high;
        file.bytes += order == Utf16Order::LittleEndian ? high : low;
      }
      if (std::string_view(symbol.utf8) == "\n") {
        file.lines.emplace_back();
      } else {
        file.lines.back() +=
            std::string_view(symbol.utf8, symbol.units == std::u16string(1, u'\0') ? 1 : std::strlen(symbol.utf8));
      }
    }
  }
  if (random() % 8 == 0) file.bytes += 'z';
  return file;
}

std::string pickUtf16Line(std::mt19937& random, const Utf16File& file) {
  if (random() % 5 == 0) return randomBytes(random, random() % 4);
  std::string line = file.lines[random() % file.lines.size()];
  if (!line.empty() && line.back() == '\r' && random() % 2) line.pop_back();
  return line;
}

TEST(LineRewrite, Utf16FilesMatchTheWholeBufferModel) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 4000; ++round) {
    Utf16Order order = random() % 2 ? Utf16Order::LittleEndian : Utf16Order::BigEndian;
    Utf16File file = randomUtf16File(random, random() % 200, order);
    ModelRequest model{kEveryRewriteRule[random() % std::size(kEveryRewriteRule)], "", "", "", ""};
    model.text = random() % 4 == 0 ? "\xC3\xBC\nT" : randomBytes(random, random() % 12);
    model.fragment = pickUtf16Line(random, file);
    model.from = pickUtf16Line(random, file);
    model.to = pickUtf16Line(random, file);
    std::size_t bufferSize = random() % 3 == 0 ? 1 << 16 : random() % 40;
    std::string stale = random() % 3 == 0 ? randomBytes(random, 1000) : "";
    bool toldSize = random() % 2 == 0;
    ASSERT_EQ(streamRewrite(file.bytes, model, bufferSize, stale, toldSize),
              std::optional(modelRewrite(file.bytes, model)))
        << "round " << round << " rule " << static_cast<int>(model.rule) << " buffer " << bufferSize
        << (toldSize ? " told the size" : "");
  }
}

// What the tool writes into a UTF-16 file, byte for byte: so that the model
// above is held to the encoding too, not only to the streaming.
TEST(LineRewrite, WritesTextLineEndsAndMarkerInTheFilesUtf16) {
  struct Case {
    const char* name;
    std::string file;
    ModelRequest request;
    std::string after;
  };
  using namespace std::string_literals;
  const std::string markerLe =
      "<\0!\0-\0-\0T\0e\0x\0t\0 \0g\0e\0n\0e\0r\0a\0t\0e\0d\0 \0b\0y\0 \0M\0E\0R\0O\0 \0V\0a\0s\0k\0-\0-\0>\0"s;
  std::string markerBe;
  for (std::size_t i = 0; i < markerLe.size(); i += 2) markerBe += std::string{'\0', markerLe[i]};
  const Case cases[] = {
      {"insert at the beginning, CR LF, little-endian",
       "\xFF\xFE"
       "a\0\r\0\n\0"s,
       {RewriteRule::InsertAtBeginning, "\xC3\xBC", "", "", ""},
       "\xFF\xFE"
       "\xFC\0\r\0\n\0a\0\r\0\n\0\r\0\n\0"s +
           markerLe},
      {"replace an equal line, LF, big-endian",
       "\xFE\xFF"
       "\0p\0\n\0q\0\n"s,
       {RewriteRule::ReplaceEqualLines, "T", "q", "", ""},
       "\xFE\xFF"
       "\0p\0\n\0T\0\n\0\n"s +
           markerBe},
      {"a line with U+0A0D is one line, not two",
       "\xFF\xFE"
       "\x0D\x0A\n\0"s,
       {RewriteRule::ReplaceEqualLines, "T", "\xE0\xA8\x8D", "", ""},
       "\xFF\xFE"
       "T\0\n\0\n\0"s +
           markerLe},
      {"an unpaired half passes through",
       "\xFF\xFE"
       "\x3D\xD8\n\0x\0"s,
       {RewriteRule::ReplaceEqualLines, "T", "x", "", ""},
       "\xFF\xFE"
       "\x3D\xD8\n\0T\0\n\0"s +
           markerLe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(streamRewrite(c.file, c.request, 1 << 16), c.after);
    EXPECT_EQ(modelRewrite(c.file, c.request), c.after);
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

// What the rewrite tells of what it found, for the counts after a run: the
// texts put in, a region that runs to the end, and the lines that equal the
// fragment but for case or the blanks around it, also a line too long for
// the buffer, which streams past in pieces.
TEST(LineRewrite, TellsWhatItFound) {
  const std::string blanks(40, ' ');
  const struct {
    const char* name;
    std::string file;
    ModelRequest request;
    std::uint64_t textInsertions, linesToEnd, near;
    std::vector<std::uint64_t> nearAt;
  } cases[] = {
      {"equal and near lines",
       "x\n X\r\nx\r\nxx\n\tx",
       {RewriteRule::ReplaceEqualLines, "T", "x", "", ""},
       2,
       0,
       2,
       {2, 5}},
      {"a long near line",
       "a\n" + blanks + "x" + blanks + "\nb\n" + blanks + "y\nX",
       {RewriteRule::ReplaceEqualLines, "T", "x", "", ""},
       0,
       0,
       2,
       {2, 5}},
      {"a region that ends", "a\nF\nb\nT\nc\n", {RewriteRule::ReplaceRegion, "R", "", "F", "T"}, 1, 0, 0, {}},
      {"a region to the end, from its last \"from\" line",
       "F\nb\nT\nF\nc\n" + blanks + blanks + "\nd",
       {RewriteRule::ReplaceRegion, "R", "", "F", "T"},
       2,
       3,
       0,
       {}},
      {"near \"from\" lines", "f\n F \nF\n", {RewriteRule::ReplaceRegion, "R", "", "F", "T"}, 1, 0, 2, {1, 2}},
      {"the beginning", "a\n", {RewriteRule::InsertAtBeginning, "T", "", "", ""}, 1, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RewriteFindings found = streamFindings(c.file, c.request, 16);
    EXPECT_EQ(found.textInsertions, c.textInsertions);
    EXPECT_EQ(found.linesToEnd, c.linesToEnd);
    EXPECT_EQ(found.nearLines.count, c.near);
    for (std::size_t i = 0; i < c.nearAt.size(); ++i) EXPECT_EQ(found.nearLines.first[i], c.nearAt[i]);
  }
}

}  // namespace
}  // namespace vask
