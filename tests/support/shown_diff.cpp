/*
 * Builds the inputs and the checks that the shown-diff tests share. It makes files of every kind,
 * records file times to show that nothing was written, and applies an output with the system patch
 * tool. It also scans text for bytes that could command a terminal, and encodes and decodes UTF-16
 * LE for the tests' text.
 */
#include "tests/support/shown_diff.h"

#include <chrono>
#include <sstream>

#include "tests/support/pages.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace fs = std::filesystem;

// The page is just over 1 MiB plus 200000 bytes, so the X and Y lines sit outside any single
// buffer.
std::string largeFile() { return "top\nX\n" + pageOfLines((1 << 20) + 200000) + "Y\nX\nlast\n"; }

std::map<std::string, std::string> everyKindOfFile() {
  const std::string bom = "\xEF\xBB\xBF";
  return {
      {"pages/lf.txt", "a\nX\nb\nY\nc\n"},
      {"pages/crlf.txt", "a\r\nX\r\nb\r\nY\r\nc\r\n"},
      {"pages/bom.txt", bom + "X\nb\nY\n"},
      {"pages/no-final-line-end.txt", "a\nX\nb\nY\nc"},
      {"pages/empty.txt", ""},
      {"pages/large.txt", largeFile()},
      {"pages/c1.txt", "a chain file there before\n"},
      {"pages/blog/2024/deep.txt", "q\r\nX\r\nz\r\n"},
      {"fragment.txt", "X\n"},
  };
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    if (line.starts_with(start)) lines.push_back(line);
  return lines;
}

// Keys use generic_string so paths compare alike on every platform; directories are listed along
// with files.
std::map<std::string, fs::file_time_type> timesOf(const fs::path& root) {
  std::map<std::string, fs::file_time_type> times;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    times[fs::relative(entry.path(), root).generic_string()] = fs::last_write_time(entry.path());
  return times;
}

// Moving every time back an hour makes any later write show as a newer time, even at coarse
// timestamp resolution.
void setTimesBack(const fs::path& root) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::hours(1));
}

int applyWithPatch(const fs::path& folder, const std::string& output) {
  writeFile(folder / "plan.diff", output);
  // The diff names paths relative to folder, hence -p0 there. The status is saved in s so that
  // plan.diff is removed whatever patch returned.
  const std::string command = "cd '" + folder.string() +
                              "' && patch -s -p0 --no-backup-if-mismatch -i plan.diff >patch.log 2>&1; s=$?; "
                              "rm -f plan.diff; exit $s";
  return runShell(command);
}

// Tab, line feed and a CR just before a line feed are let through. Any other C0 byte or DEL is
// reported, and so is a C1 control written as UTF-8, the byte C2 followed by 80 through 9F.
std::size_t rawControlIn(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\t' || byte == '\n') continue;
    if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (byte < 0x20 || byte == 0x7F) return at;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 1]) <= 0x9F)
      return at;
  }
  return std::string::npos;
}

std::string utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// UTF-16 without its mark, as UTF-8 (the test's text: no surrogates).
std::string decodedUtf16Le(const std::string& bytes) {
  std::string text;
  // Starts at 2 to skip the mark; an odd trailing byte is ignored. Units become one to three UTF-8
  // bytes by range; for example, unit 0xE9 gives C3 A9.
  for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
    const unsigned unit = static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                          (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    if (unit < 0x80) {
      text += static_cast<char>(unit);
    } else if (unit < 0x800) {
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return text;
}

const std::string kHostileLine =
    "\x1b]0;owned\x07\x1b[2Jtext\rhidden\x7f"
    "\xC2\x9B"
    "31m\n";

}  // namespace vask::testing
