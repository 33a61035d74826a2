#pragma once
// Generated file contents the tests edit.
#include <cstddef>
#include <string>
#include <string_view>

namespace vask::testing {

// "line N of a page" lines, at least bytes long in all.
inline std::string pageOfLines(std::size_t bytes) {
  std::string content;
  content.reserve(bytes + 32);
  for (int n = 0; content.size() < bytes; ++n) content.append("line ").append(std::to_string(n)).append(" of a page\n");
  return content;
}

enum class Order { Little, Big };

// Text as Windows programs save it in UTF-16: the byte-order mark, then
// each code unit in that order (a lone surrogate stays as it is).
inline std::string utf16(std::u16string_view text, Order order = Order::Little) {
  std::string bytes = order == Order::Little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += order == Order::Little ? low : high;
    bytes += order == Order::Little ? high : low;
  }
  return bytes;
}

}  // namespace vask::testing
