#pragma once
// The words of a progress line: how much of a file is done ("  37% of
// 2.0 GiB") or how many files a step has got through ("  checked 12,400
// files"). Made in a fixed buffer, since a line is made while a file is
// partly written, when no memory may be asked for.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vask {

struct ProgressText {
  static constexpr std::size_t kCapacity = 64;
  char bytes[kCapacity] = {};
  std::size_t length = 0;

  std::string_view view() const { return {bytes, length}; }
  // What does not fit is left out.
  void append(std::string_view text);
};

// 12400 as "12,400".
ProgressText withThousands(std::uint64_t number);

// A size in bytes, in the largest binary unit that keeps it at 1 or more,
// with one decimal: "512 bytes", "1 byte", "1.5 KiB", "2.0 GiB".
ProgressText sizeText(std::uint64_t bytes);

// "  37% of 2.0 GiB": done of total bytes, in whole per cent rounded down.
ProgressText bytesProgressText(std::uint64_t done, std::uint64_t total);

// "  checked 12,400 files" (verb "checked"), "  found 1 file".
ProgressText filesProgressText(std::string_view verb, std::uint64_t count);

}  // namespace vask
