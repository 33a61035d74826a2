/*
 * Turns UTF-8 into UTF-16 bytes in a chosen byte order. sequenceAt decodes one UTF-8 sequence at a
 * time, refusing overlong forms and points past U+10FFFF, and putUnit writes each 16-bit unit in
 * that order. A code point from U+10000 up becomes a surrogate pair; a byte that starts no
 * sequence becomes U+FFFD or ends the conversion with no result.
 */
#include "dialogue/utf16.h"

namespace vask {
namespace {

// One UTF-8 sequence at text[at]: its code point and length, or length 0 when
// it is none.
struct Sequence {
  unsigned long point = 0;
  std::size_t length = 0;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return {};
  // The lead keeps 0x7F >> length of its bits: 0x1F (five bits) for two bytes, 0x0F for three,
  // 0x07 for four.
  unsigned long point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    point = (point << 6) | (next & 0x3F);
  }
  // A point below the smallest for its length is overlong and refused: E0 80 80 decodes to 0,
  // under 0x800.
  constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF) return {};
  return {point, length};
}

void putUnit(std::string& bytes, unsigned long unit, Utf16Order order) {
  char low = static_cast<char>(unit & 0xFF);
  char high = static_cast<char>(unit >> 8);
  bytes += order == Utf16Order::LittleEndian ? low : high;
  bytes += order == Utf16Order::LittleEndian ? high : low;
}

}  // namespace

std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, Invalid invalid) {
  std::string bytes;
  bytes.reserve(2 * utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    Sequence sequence = sequenceAt(utf8, at);
    if (sequence.length == 0) {
      if (invalid == Invalid::NoResult) return std::nullopt;
      putUnit(bytes, 0xFFFD, order);
      // Only one byte is skipped, so the next byte is tried as the lead of a new sequence.
      ++at;
      continue;
    }
    at += sequence.length;
    if (sequence.point < 0x10000) {
      putUnit(bytes, sequence.point, order);
    } else {
      // U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D, and its low ten bits,
      // 0x200, give DE00.
      putUnit(bytes, 0xD800 + ((sequence.point - 0x10000) >> 10), order);
      putUnit(bytes, 0xDC00 + ((sequence.point - 0x10000) & 0x3FF), order);
    }
  }
  return bytes;
}

}  // namespace vask
