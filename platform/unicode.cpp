/*
 * Encodes UTF-8 text as UTF-16 bytes in a chosen byte order, one unit at a time.
 */
#include "platform/unicode.h"

namespace vask {

std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, Invalid invalid) {
  std::string bytes;
  bytes.reserve(2 * utf8.size());
  auto putUnit = [&](unsigned unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    // Unit 0x20AC has low byte 0xAC and high byte 0x20, so little-endian writes AC 20 and
    // big-endian writes 20 AC.
    bytes += order == Utf16Order::LittleEndian ? low : high;
    bytes += order == Utf16Order::LittleEndian ? high : low;
  };
  // Under Invalid::NoResult, any byte that is not UTF-8 discards the partial output.
  if (!putUtf16Units(utf8, invalid, putUnit)) return std::nullopt;
  return bytes;
}

}  // namespace vask
