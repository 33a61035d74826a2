#pragma once
// clang-format off
// Made by tools/web_charset_tables.py from the Encoding Standard's indexes: not to be
// edited by hand. The single-byte tables are in the order of these names:
//   ibm866 iso-8859-2 iso-8859-3 iso-8859-4 iso-8859-5 iso-8859-6
//   iso-8859-7 iso-8859-8 iso-8859-10 iso-8859-13 iso-8859-14 iso-8859-15
//   iso-8859-16 koi8-r koi8-u macintosh windows-874 windows-1250
//   windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 windows-1256
//   windows-1257 windows-1258 x-mac-cyrillic
#include <cstdint>

namespace vask::platform::tables {

extern const std::uint16_t kSingleByte[27][128];
extern const std::uint8_t kSingleByteByPoint[27][128];
extern const std::uint16_t kBig5[19782];
extern const std::uint16_t kBig5Plane2[1713];
extern const std::uint16_t kBig5ByPoint[14362];
extern const std::uint16_t kBig5Plane2ByPoint[291];
extern const std::uint16_t kEucKr[23940];
extern const std::uint16_t kEucKrByPoint[17048];
extern const std::uint16_t kGb18030[23940];
extern const std::uint16_t kGb18030ByPoint[23939];
extern const std::uint16_t kJis0208[11280];
extern const std::uint16_t kJis0208ByPoint[7326];
extern const std::uint16_t kJis0212[8836];
extern const std::uint16_t kShiftJisByPoint[7326];
extern const std::uint32_t kGb18030RangePointers[207];
extern const std::uint32_t kGb18030RangePoints[207];

}  // namespace vask::platform::tables
