// The words of the progress line, for sizes and counts at the edges of their
// units and groups.
#include "dialogue/progress_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vask {
namespace {

// Binary units, each 1024 times the one below; the size cases are built from them so each sits
// just around a unit's edge.
constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024, kTiB = kGiB * 1024;

TEST(ProgressText, ThousandsAreGroupedByCommas) {
  struct Case {
    std::uint64_t number;
    const char* shown;
  };
  // The UINT64_MAX case checks that all twenty digits are grouped, with no fixed width cutting the
  // number short.
  for (Case c : {Case{0, "0"}, Case{7, "7"}, Case{999, "999"}, Case{1000, "1,000"}, Case{12400, "12,400"},
                 Case{999999, "999,999"}, Case{1000000, "1,000,000"}, Case{UINT64_MAX, "18,446,744,073,709,551,615"}})
    EXPECT_EQ(withThousands(c.number).view(), c.shown) << c.number;
}

TEST(ProgressText, SizesTakeTheLargestUnitWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    const char* shown;
  };
  // The tenth is rounded, not cut: kMiB - 1 is 1023.999 KiB, which rounds to 1024.0 and so is
  // shown as 1.0 MiB. 2 GiB - 51 MiB is 1997 MiB, or 1.9502 GiB, giving "2.0 GiB". One MiB less is
  // 1.949 GiB, giving "1.9 GiB".
  for (Case c : {Case{0, "0 bytes"}, Case{1, "1 byte"}, Case{1023, "1023 bytes"}, Case{kKiB, "1.0 KiB"},
                 Case{kKiB + kKiB / 2, "1.5 KiB"}, Case{kMiB - 1, "1.0 MiB"}, Case{kMiB - 60 * kKiB, "964.0 KiB"},
                 Case{24 * kMiB, "24.0 MiB"}, Case{2 * kGiB, "2.0 GiB"}, Case{2 * kGiB - 51 * kMiB, "2.0 GiB"},
                 Case{2 * kGiB - 52 * kMiB, "1.9 GiB"}, Case{3 * kTiB, "3.0 TiB"}, Case{UINT64_MAX, "16.0 EiB"}})
    EXPECT_EQ(sizeText(c.bytes).view(), c.shown) << c.bytes;
}

TEST(ProgressText, PercentOfTheTotalIsRoundedDown) {
  struct Case {
    std::uint64_t done, total;
    const char* shown;
  };
  // Percent is padded to four characters. 800000000 of 2147483648 is 37.25%, shown as 37. A done
  // past the total, and a zero total, both show 100, and UINT64_MAX of itself must not overflow on
  // the way.
  for (Case c : {Case{0, 2 * kGiB, "   0% of 2.0 GiB"}, Case{800000000, 2 * kGiB, "  37% of 2.0 GiB"},
                 Case{2 * kGiB - 1, 2 * kGiB, "  99% of 2.0 GiB"}, Case{2 * kGiB, 2 * kGiB, " 100% of 2.0 GiB"},
                 Case{3 * kGiB, 2 * kGiB, " 100% of 2.0 GiB"}, Case{0, 0, " 100% of 0 bytes"},
                 Case{kTiB, 3 * kTiB, "  33% of 3.0 TiB"}, Case{UINT64_MAX, UINT64_MAX, " 100% of 16.0 EiB"}})
    EXPECT_EQ(bytesProgressText(c.done, c.total).view(), c.shown) << c.done << " of " << c.total;
}

TEST(ProgressText, FilesAreCountedWithTheStepsVerb) {
  // The text starts with two spaces; only a count of exactly 1 takes "file", so 0 takes "files".
  EXPECT_EQ(filesProgressText("checked", 12400).view(), "  checked 12,400 files");
  EXPECT_EQ(filesProgressText("found", 1).view(), "  found 1 file");
  EXPECT_EQ(filesProgressText("found", 0).view(), "  found 0 files");
}

}  // namespace
}  // namespace vask
