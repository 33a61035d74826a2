#include "editor/file_charset.h"

#include <iterator>
#include <list>
#include <optional>
#include <string>

#include "dialogue/stops.h"
#include "editor/charset_prescan.h"
#include "platform/charset.h"
#include "platform/unicode.h"

namespace vask {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";

bool isAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The texts one charset's files get, worked out once a run; never moved, so
// that what a file is given stays where it is for the whole run.
struct CharsetEntry {
  std::string charset;
  bool page = false;
  InsertLines lines;
  std::string replace, from, to;
  Utf16Fragments utf16[2];
  FileTexts texts;
};

struct RunCharsets {
  bool matter = false;
  std::string typedCharset;  // empty: unknown
  // The method's texts in UTF-8, the form every conversion starts from.
  std::string text, replace, from, to;
  FileTexts typed;
  Utf16Fragments typedUtf16[2];
  // The FileCharset of each is its place, from 1. A list, which neither moves
  // its entries nor, unlike a deque, allocates before the first is added: it
  // is made before main, where running out of memory could not be told.
  std::list<CharsetEntry> entries;
};
RunCharsets run;

void setUtf16Fragments(Utf16Fragments (&fragments)[2], std::string_view replace, std::string_view from,
                       std::string_view to) {
  for (Utf16Order order : {Utf16Order::LittleEndian, Utf16Order::BigEndian})
    fragments[order == Utf16Order::BigEndian] = utf16FragmentsOf(replace, from, to, order);
}

// Which of the typed values the method puts into files or compares lines with.
struct UsedTexts {
  bool text = false, replace = false, fromTo = false;
};
UsedTexts usedBy(EditMethod method) {
  const MethodRow& row = methodRow(method);
  // The chain makes new files, which have no charset of their own yet.
  if (!editsFoundFiles(row.rewrite)) return {};
  return {.text = true, .replace = takesFragment(row.takes), .fromTo = row.takes == MethodTakes::FromTo};
}

// The charset the typed values are in, and the values in UTF-8; empty when
// it is not known, or when they are not valid in it.
std::string typedCharsetOf(const UsedTexts& used) {
  auto allValid = [&] {
    return (!used.text || isValidUtf8(run.text)) && (!used.replace || isValidUtf8(run.replace)) &&
           (!used.fromTo || (isValidUtf8(run.from) && isValidUtf8(run.to)));
  };
  const platform::TypedCharsets typed = platform::typedCharsets();
  std::string charset = typed.atTerminal ? typed.terminal : allValid() ? std::string(kUtf8) : typed.redirected;
  // A locale that says nothing (POSIX's C locale) leaves UTF-8 the one
  // reading that can be told from the bytes.
  if (charset.empty() && allValid()) charset = kUtf8;
  if (charset == kUtf8) return allValid() ? charset : std::string();
  for (std::string* value : {&run.text, &run.replace, &run.from, &run.to}) {
    platform::Conversion converted = platform::convertText(charset, kUtf8, *value);
    if (converted.outcome != platform::ConversionOutcome::Done) return std::string();
    *value = std::move(converted.text);
  }
  return charset;
}

std::string codePointName(unsigned long point) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name = "U+";
  std::string digits;
  for (unsigned long rest = point; rest != 0 || digits.size() < 4; rest >>= 4)
    digits.insert(digits.begin(), kDigits[rest & 0xF]);
  return name + digits;
}

// utf8 in the charset. A character it has no place for becomes a numeric
// character reference in a page, which browsers read whatever the charset,
// and stops the run in any other file.
std::string encodedFor(std::string_view utf8, const std::string& charset, bool page, std::string_view name) {
  std::string encoded;
  for (;;) {
    platform::Conversion converted = platform::convertText(kUtf8, charset, utf8);
    if (converted.outcome == platform::ConversionOutcome::Unsupported)
      stopProgram(Stop::ConvertFailed, noConversionLine(charset, name));
    encoded += converted.text;
    if (converted.outcome == platform::ConversionOutcome::Done) return encoded;
    Utf8Sequence character = utf8SequenceAt(utf8, converted.stoppedAt);
    if (character.length == 0)  // not reached: the text was found valid UTF-8
      stopProgram(Stop::ConvertFailed, notConvertedLine(charset, name));
    if (!page)
      stopProgram(Stop::ConvertFailed,
                  noSuchCharacterLine(codePointName(character.point),
                                      utf8.substr(converted.stoppedAt, character.length), name, charset));
    encoded += "&#" + std::to_string(character.point) + ";";
    utf8.remove_prefix(converted.stoppedAt + character.length);
  }
}

FileCharset entryFor(std::string_view charset, bool page, std::string_view name) {
  if (charset == kUtf8) page = false;  // holds every character
  std::size_t place = 1;
  for (const CharsetEntry& entry : run.entries) {
    if (entry.charset == charset && entry.page == page) return static_cast<FileCharset>(place);
    ++place;
  }
  CharsetEntry& entry = run.entries.emplace_back();
  entry.charset = charset;
  entry.page = page;
  const std::string text = charset == kUtf8 ? run.text : encodedFor(run.text, entry.charset, page, name);
  entry.replace = charset == kUtf8 ? run.replace : encodedFor(run.replace, entry.charset, page, name);
  entry.from = charset == kUtf8 ? run.from : encodedFor(run.from, entry.charset, page, name);
  entry.to = charset == kUtf8 ? run.to : encodedFor(run.to, entry.charset, page, name);
  entry.lines = renderInsertLines(text);
  setUtf16Fragments(entry.utf16, entry.replace, entry.from, entry.to);
  entry.texts = {&entry.lines, entry.replace, entry.from, entry.to, entry.utf16};
  return static_cast<FileCharset>(run.entries.size());
}

// Only a run typed in another charset than UTF-8 needs to know whether a
// file with no mark and no declaration is UTF-8, and that takes its whole
// content.
bool restIsValidUtf8(const platform::OpenFile& file, std::string_view name, Utf8Check& check, std::uint64_t from) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  for (std::uint64_t offset = from; check.valid();) {
    std::int64_t got = platform::readFullyAt(file, chunk, kChunk, offset);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    check.feed({chunk, static_cast<std::size_t>(got)});
    if (static_cast<std::size_t>(got) < kChunk) break;
    offset += static_cast<std::uint64_t>(got);
  }
  return check.endsValid();
}

}  // namespace

bool startFileCharsets(const Job& job, const InsertLines& typedLines) {
  run.entries.clear();
  run.text = job.insertText;
  run.replace = job.replaceFragment;
  run.from = job.fromFragment;
  run.to = job.toFragment;
  setUtf16Fragments(run.typedUtf16, run.replace, run.from, run.to);
  run.typed = {&typedLines, run.replace, run.from, run.to, run.typedUtf16};
  const UsedTexts used = usedBy(job.method);
  const bool ascii = (!used.text || isAscii(run.text)) && (!used.replace || isAscii(run.replace)) &&
                     (!used.fromTo || (isAscii(run.from) && isAscii(run.to)));
  run.matter = false;
  if (ascii) return false;
  run.typedCharset = typedCharsetOf(used);
  run.matter = !run.typedCharset.empty();
  return run.matter;
}

const FileTexts& typedTexts() { return run.typed; }

FileCharset charsetOfFile(const platform::OpenFile& file, std::string_view name) {
  static char head[kDeclarationReach];
  // One read: a file shorter than the reach is read whole by it.
  std::int64_t got = platform::readAt(file, head, sizeof head, 0);
  if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  const std::string_view start(head, static_cast<std::size_t>(got));
  const bool typedInUtf8 = run.typedCharset == kUtf8;
  if (start.starts_with(kByteOrderMark) || utf16OrderOf(start))
    return typedInUtf8 ? kAsTyped : entryFor(kUtf8, false, name);
  if (std::optional<Declaration> declared = declarationIn(start)) {
    if (declared->charset == run.typedCharset) return kAsTyped;
    return entryFor(declared->charset, declared->page, name);
  }
  // Undeclared: UTF-8 when it is valid UTF-8, else unknown, edited byte for
  // byte. Text typed in UTF-8 goes into either as it is.
  if (typedInUtf8) return kAsTyped;
  Utf8Check check;
  check.feed(start);
  if (start.size() < sizeof head ? !check.endsValid() : !restIsValidUtf8(file, name, check, sizeof head))
    return kAsTyped;
  return entryFor(kUtf8, false, name);
}

const FileTexts& textsOf(FileCharset charset) {
  if (charset == kAsTyped) return run.typed;
  auto entry = run.entries.begin();
  std::advance(entry, charset - 1);  // a few charsets a run at most
  return entry->texts;
}

}  // namespace vask
