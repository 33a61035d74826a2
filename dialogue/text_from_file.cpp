#include "dialogue/text_from_file.h"

#include <optional>
#include <string>
#include <string_view>

#include "dialogue/console_conventions.h"
#include "dialogue/job_settings.h"
#include "dialogue/typed_name.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/system_path.h"
#include "platform/unicode.h"

namespace vask {
namespace {

constexpr std::size_t kFileNameCapacity = 1024;

// The file's text with every CR LF turned into LF and a leading byte-order
// mark left out; a file in UTF-16 (told by its mark) is turned into UTF-8
// first. One byte beyond the capacity is gathered so the fragment's final
// line end can still be dropped before the length is judged.
struct GatheredText {
  char bytes[kTextCapacity + 1];
  std::size_t length = 0;
};

enum class Gathered { Whole, InvalidUtf16 };

Gathered gather(const platform::OpenFile& file, GatheredText& text) {
  constexpr std::size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::uint64_t offset = 0;
  bool pendingCarriageReturn = false;
  bool atStart = true;
  std::optional<Utf16Reader> utf16;
  auto append = [&](char c) {
    if (text.length == sizeof text.bytes) stopProgram(Stop::TextOutOfRange);
    text.bytes[text.length++] = c;
  };
  auto take = [&](char c) {
    if (pendingCarriageReturn && c != '\n') append('\r');
    pendingCarriageReturn = c == '\r';
    if (!pendingCarriageReturn) append(c);
  };
  for (;;) {
    std::int64_t got = platform::readFullyAt(file, chunk, kChunk, offset);
    if (got < 0) stopProgram(Stop::ReadFailed);
    std::string_view piece(chunk, static_cast<std::size_t>(got));
    if (atStart) {
      if (piece.starts_with(kByteOrderMark)) {
        piece.remove_prefix(kByteOrderMark.size());
      } else if (std::optional<Utf16Order> order = utf16OrderOf(piece)) {
        utf16 = Utf16Reader{.order = *order};
        piece.remove_prefix(kUtf16MarkLength);
      }
      atStart = false;
    }
    if (got == 0) break;
    offset += static_cast<std::uint64_t>(got);
    if (utf16) {
      readUtf16(*utf16, piece, take);
      if (utf16->invalid) return Gathered::InvalidUtf16;
    } else {
      for (char c : piece) take(c);
    }
  }
  if (utf16 && !endsWhole(*utf16)) return Gathered::InvalidUtf16;
  if (pendingCarriageReturn) append('\r');
  return Gathered::Whole;
}

enum class Taken { Stored, InvalidUtf16 };

Taken takeText(TextTarget target, std::string_view name) {
  platform::OpenFile file = platform::openForReading(platform::toSystemPath(name));
  if (!file.isOpen()) stopProgram(Stop::ReadFailed);

  static GatheredText text;
  text.length = 0;
  if (gather(file, text) == Gathered::InvalidUtf16) return Taken::InvalidUtf16;
  // A one-line file saved with its final line end, as editors save them,
  // must still give a fragment that can match a line.
  if (target == TextTarget::ReplaceFragment && text.length > 0 && text.bytes[text.length - 1] == '\n') --text.length;

  auto& field = target == TextTarget::InsertText ? jobSettings.insertText : jobSettings.replaceFragment;
  if (!field.assign(std::string_view(text.bytes, text.length))) stopProgram(Stop::TextOutOfRange);
  return Taken::Stored;
}

}  // namespace

void readTextFromFile(TextTarget target) {
  discardOneCharacter();
  write("\n\nEnter filename to read: ");
  char name[kFileNameCapacity];
  std::size_t nameLength = readLineBytes(name, kFileNameCapacity);
  if (nameLength >= kFileNameCapacity) stopProgram(Stop::ReadFailed);
  if (refusedAsName(std::string_view(name, nameLength))) return;

  const std::string converted = platform::typedName(std::string_view(name, nameLength));
  const std::string_view typedName = withoutSurroundingQuotes(converted);
  if (takeText(target, typedName) == Taken::InvalidUtf16) {
    write("\n");
    write(notUtf16Line(typedName));
    write(" The old value is kept.\n");
    waitForKey();
    return;
  }
  write("\nNow OK\n");
  waitForKey();
}

void takeTextFromFile(TextTarget target, std::string_view name) {
  if (takeText(target, name) == Taken::InvalidUtf16) stopProgram(Stop::ReadFailed, notUtf16Line(name));
}

}  // namespace vask
