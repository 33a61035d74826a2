#pragma once
// What the tests of a shown diff (--preview, --show) share: the diff applied
// with patch, a look for bytes that could command a terminal, and the files'
// times, to tell that nothing was touched.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vask::testing {

// Larger than the rewrite's buffer, with an X line near its start and one
// near its end, and a Y line before the last: it streams.
std::string largeFile();

// The files every method's shown diff is tried on, by path below the folder
// a run starts in: LF, CR LF, a byte-order mark, no final line end, empty,
// larger than the buffer, a chain file's name already taken, one in a tree
// below pages/, and fragment.txt, the fragment read from a file.
std::map<std::string, std::string> everyKindOfFile();

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& start);

// Every entry below root, by relative path, with its modification time.
std::map<std::string, std::filesystem::file_time_type> timesOf(const std::filesystem::path& root);
// Every entry below root an hour older, so that a write would show.
void setTimesBack(const std::filesystem::path& root);

// Applies a whole output holding diffs (what surrounds them is garbage to
// patch) with patch -p0 in folder; patch's exit status, and what it said in
// folder/patch.log.
int applyWithPatch(const std::filesystem::path& folder, const std::string& output);

// Where the first byte that could command a terminal is (a control
// character but tab and line feed, a CR not just before a line feed, a C1
// control), or npos.
std::size_t rawControlIn(const std::string& text);

// Text as UTF-16 little-endian with its mark; and such bytes (the test's
// text: no surrogates) decoded to UTF-8 without the mark.
std::string utf16Le(std::u16string_view text);
std::string decodedUtf16Le(const std::string& bytes);

// A line of a file that would command a terminal shown raw.
extern const std::string kHostileLine;

}  // namespace vask::testing
