#pragma once
// Each file's charset, learned in the check before the first edit, and the
// run's text and fragments as a file of that charset holds them. A typed
// text whose charset is known goes into a file whose charset is known in the
// file's charset; anything else (a file whose charset is unknown, a text of
// only ASCII) goes in byte for byte.
#include <cstdint>
#include <string_view>

#include "dialogue/job.h"
#include "editor/line_end_style.h"
#include "editor/line_rewrite.h"
#include "platform/files.h"

namespace vask {

// What one file is given: the text to insert and the fragments its lines are
// compared with, in its own charset (the fragments also in UTF-16, for a file
// in UTF-16).
struct FileTexts {
  const InsertLines* insertLines = nullptr;
  std::string_view replaceFragment;
  std::string_view fromFragment;
  std::string_view toFragment;
  const Utf16Fragments* utf16Fragments = nullptr;  // [little-endian, big-endian]
};

// At the start of a run, with its text rendered once (typed, in the charset
// it was typed in). True when the files' charsets matter: the method's text
// or fragments hold more than ASCII, in a charset that is known. Otherwise
// nothing of a file is read for its charset and no text is converted.
// The job outlives the run: its texts are kept as views.
bool startFileCharsets(const Job& job, const InsertLines& typedLines);

// The texts as typed: every file's when the charsets do not matter.
const FileTexts& typedTexts();

// In the check before the first edit: reads the file's first bytes (the
// whole file when only its being valid UTF-8 can tell), and says which texts
// it gets. The first file of each charset the run meets has them worked out;
// when they cannot be (the system has no conversion to the charset, or a
// file that is no page has no place for a character of them), the run stops
// there, naming the file, with no file edited. A failed read stops as one.
using FileCharset = std::uint8_t;
inline constexpr FileCharset kAsTyped = 0;
FileCharset charsetOfFile(const platform::OpenFile& file, std::string_view name);

const FileTexts& textsOf(FileCharset charset);

}  // namespace vask
