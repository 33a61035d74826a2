#pragma once
// A text setting of fixed capacity. The capacity counts a terminator, as the
// settings always have, so a field of capacity N holds at most N - 1 bytes.
// Any byte may be stored, NUL included: a text read from a file is kept whole.
#include <array>
#include <cstddef>
#include <string_view>

namespace vask {

template <std::size_t Capacity>
class FixedText {
 public:
  static constexpr std::size_t kMaxLength = Capacity - 1;

  // Replaces the whole content; refuses (and keeps the old one) when too long.
  bool assign(std::string_view text) {
    if (text.size() > kMaxLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) bytes_[i] = text[i];
    length_ = text.size();
    return true;
  }

  std::string_view view() const { return {bytes_.data(), length_}; }
  bool empty() const { return length_ == 0; }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace vask
