#include "platform/unicode.h"

namespace vask {
namespace {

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
    Utf8Sequence sequence = utf8SequenceAt(utf8, at);
    if (sequence.length == 0) {
      if (invalid == Invalid::NoResult) return std::nullopt;
      putUnit(bytes, 0xFFFD, order);
      ++at;
      continue;
    }
    at += sequence.length;
    if (sequence.point < 0x10000) {
      putUnit(bytes, sequence.point, order);
    } else {
      SurrogatePair pair = pairOf(sequence.point);
      putUnit(bytes, pair.high, order);
      putUnit(bytes, pair.low, order);
    }
  }
  return bytes;
}

}  // namespace vask
