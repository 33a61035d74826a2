#pragma once
// Reading UTF-8 one sequence at a time: pure logic, shared by the Win32
// names and the conversion of typed text to UTF-16 files.
#include <cstddef>
#include <string_view>

namespace vask::platform {

struct Utf8Sequence {
  unsigned long point = 0;
  std::size_t length = 0;  // 0: no valid sequence starts here
};

// The sequence at bytes[at]. Three-byte forms of surrogates are taken, as
// they stand for unpaired ones in names and in files carried losslessly.
inline Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > bytes.size()) return {};
  unsigned long point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    point = (point << 6) | (next & 0x3F);
  }
  constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF) return {};
  return {point, length};
}

}  // namespace vask::platform
