#include "dialogue/progress_text.h"

#include <algorithm>
#include <limits>

namespace vask {
namespace {

ProgressText digitsOf(std::uint64_t number, bool grouped) {
  char reversed[32];
  std::size_t count = 0;
  do {
    if (grouped && count % 4 == 3) reversed[count++] = ',';
    reversed[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  ProgressText text;
  while (count > 0) text.append(std::string_view(&reversed[--count], 1));
  return text;
}

}  // namespace

void ProgressText::append(std::string_view text) {
  std::size_t fits = std::min(text.size(), kCapacity - length);
  std::copy_n(text.data(), fits, bytes + length);
  length += fits;
}

ProgressText withThousands(std::uint64_t number) { return digitsOf(number, true); }

ProgressText sizeText(std::uint64_t bytes) {
  ProgressText text;
  if (bytes < 1024) {
    text = digitsOf(bytes, false);
    text.append(bytes == 1 ? " byte" : " bytes");
    return text;
  }
  constexpr std::string_view kUnits[] = {" KiB", " MiB", " GiB", " TiB", " PiB", " EiB"};
  // In tenths of the unit, rounded to the nearest; a size that rounds up to
  // 1024 of a unit is shown as 1.0 of the next.
  std::size_t unit = 0;
  std::uint64_t scale = 1024;
  auto tenths = [&] { return bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale; };
  while (unit + 1 < std::size(kUnits) && tenths() >= 10240) {
    ++unit;
    scale *= 1024;
  }
  std::uint64_t shown = tenths();
  text = digitsOf(shown / 10, false);
  text.append(".");
  text.append(digitsOf(shown % 10, false).view());
  text.append(kUnits[unit]);
  return text;
}

ProgressText bytesProgressText(std::uint64_t done, std::uint64_t total) {
  std::uint64_t percent = 100;
  // Beyond 2^57 bytes the per cent is worked out from a hundredth of the
  // total, which is then as close as can be seen.
  if (done < total)
    percent = total <= std::numeric_limits<std::uint64_t>::max() / 100 ? done * 100 / total : done / (total / 100);
  ProgressText text;
  text.append(percent < 10 ? "   " : percent < 100 ? "  " : " ");
  text.append(digitsOf(percent, false).view());
  text.append("% of ");
  text.append(sizeText(total).view());
  return text;
}

ProgressText filesProgressText(std::string_view verb, std::uint64_t count) {
  ProgressText text;
  text.append("  ");
  text.append(verb);
  text.append(" ");
  text.append(withThousands(count).view());
  text.append(count == 1 ? " file" : " files");
  return text;
}

}  // namespace vask
