/*
 * Appends a line's visible form as pieces of it arrive, keeping what a piece boundary cuts in the
 * shared ShownLine. A UTF-8 file goes through the charset decoding when there is one, or as its
 * bytes. A UTF-16 file is decoded point by point into UTF-8 before being made visible.
 */
#include "editor/shown_line.h"

namespace vask {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

void Showing::feed(std::string& out, std::string_view bytes) {
  if (encoding == FileEncoding::Utf8) {
    if (decoding != nullptr) {
      decoding->feed(out, bytes, line.decoded);
    } else {
      appendVisible(out, bytes, line.visible);
    }
    return;
  }
  // Set on every feed from the encoding, so a fresh Utf16Reader reads in the file's order.
  line.utf16.order = orderOf(encoding);
  readUtf16Points(
      line.utf16, bytes,
      [&](unsigned long point) {
        // The byte-order mark, which tells the encoding, is no text.
        if (point == 0xFEFF) return;
        // Four bytes hold the UTF-8 form of any code point.
        char utf8[4];
        std::size_t length = 0;
        auto put = [&](char c) { utf8[length++] = c; };
        putUtf8(point, put);
        appendVisible(out, std::string_view(utf8, length), line.visible);
      },
      [&] { appendVisible(out, kReplacement, line.visible); });
}

void Showing::finish(std::string& out) {
  if (encoding == FileEncoding::Utf8 && decoding != nullptr) {
    decoding->finish(out, line.decoded);
    // The decoding's own visible state is folded in, so a caller reads one flag for the line.
    line.visible.changed = line.visible.changed || line.decoded.visible.changed;
    return;
  }
  // Half a code unit or a high surrogate still waiting at the line's end shows as U+FFFD; the
  // reader is then reset for the next line.
  if (line.utf16.heldByte >= 0 || line.utf16.highSurrogate != 0) appendVisible(out, kReplacement, line.visible);
  line.utf16 = Utf16Reader{};
  finishVisible(out, line.visible);
}

}  // namespace vask
