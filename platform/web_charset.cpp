/*
 * Encodes one code point into, and decodes one character from the start of, the web charsets
 * listed in kNames, using the index tables of web_charset_tables.h. webCharsetNamed turns a name
 * into a WebCharset: its kind picks the encoder or decoder in the two public switches, and its
 * table picks one of the single-byte tables. An encoder finds a code point's pointer by binary
 * search in a ByPoint list, which is sorted by the code point the decode table gives each pointer,
 * and then splits the pointer into bytes. A decoder builds the pointer from the bytes and reads
 * the code point from the decode table, where 0 means no character.
 */
#include "platform/web_charset.h"

#include <algorithm>
#include <iterator>

#include "platform/unicode.h"
#include "platform/web_charset_tables.h"

namespace vask::platform {
namespace {

using namespace tables;

// One entry of kNames: the name as webCharsetNamed compares it, and the charset that name gives.
struct Named {
  std::string_view name;
  WebCharset charset;
};
// A SingleByte charset whose table indexes both tables::kSingleByte and
// tables::kSingleByteByPoint.
constexpr WebCharset singleByte(std::uint8_t table) { return {WebCharsetKind::SingleByte, table}; }
// The single-byte ones in the order of tables::kSingleByte.
constexpr Named kNames[] = {
    {"IBM866", singleByte(0)},
    {"ISO-8859-2", singleByte(1)},
    {"ISO-8859-3", singleByte(2)},
    {"ISO-8859-4", singleByte(3)},
    {"ISO-8859-5", singleByte(4)},
    {"ISO-8859-6", singleByte(5)},
    {"ISO-8859-7", singleByte(6)},
    {"ISO-8859-8", singleByte(7)},
    {"ISO-8859-8-I", singleByte(7)},
    {"ISO-8859-10", singleByte(8)},
    {"ISO-8859-13", singleByte(9)},
    {"ISO-8859-14", singleByte(10)},
    {"ISO-8859-15", singleByte(11)},
    {"ISO-8859-16", singleByte(12)},
    {"KOI8-R", singleByte(13)},
    {"KOI8-U", singleByte(14)},
    {"macintosh", singleByte(15)},
    {"windows-874", singleByte(16)},
    {"windows-1250", singleByte(17)},
    {"windows-1251", singleByte(18)},
    {"windows-1252", singleByte(19)},
    {"windows-1253", singleByte(20)},
    {"windows-1254", singleByte(21)},
    {"windows-1255", singleByte(22)},
    {"windows-1256", singleByte(23)},
    {"windows-1257", singleByte(24)},
    {"windows-1258", singleByte(25)},
    {"x-mac-cyrillic", singleByte(26)},
    {"Shift_JIS", {WebCharsetKind::ShiftJis}},
    {"EUC-JP", {WebCharsetKind::EucJp}},
    {"EUC-KR", {WebCharsetKind::EucKr}},
    {"Big5", {WebCharsetKind::Big5}},
    {"GBK", {WebCharsetKind::Gbk}},
    {"gb18030", {WebCharsetKind::Gb18030}},
};

// The pointer of point in an encoder's table: pointers in the order of the
// code points that decode gives them.
template <typename Pointer, std::size_t N, typename Decode>
std::optional<unsigned> pointerOf(const Pointer (&byPoint)[N], Decode decode, unsigned long point) {
  // lower_bound needs byPoint sorted by decode(pointer). It returns the first pointer whose code
  // point is not below point. The check after it turns both "past the end" and "a different point"
  // into no pointer.
  const Pointer* found =
      std::lower_bound(std::begin(byPoint), std::end(byPoint), point,
                       [&](Pointer pointer, unsigned long wanted) { return decode(pointer) < wanted; });
  if (found == std::end(byPoint) || decode(*found) != point) return std::nullopt;
  return static_cast<unsigned>(*found);
}

// Writes the low eight bits of each value to out, in order, and returns how many it wrote. Callers
// pass at most kMostWebBytes values, because out has no room for more.
std::size_t put(char (&out)[kMostWebBytes], std::initializer_list<unsigned long> bytes) {
  std::size_t count = 0;
  for (unsigned long byte : bytes) out[count++] = static_cast<char>(byte);
  return count;
}

// The code point of a four-byte gb18030 sequence's pointer, or 0 for none.
unsigned long gb18030RangePoint(unsigned long pointer) {
  // Pointers above 39419 and below 189000, and those above 1237575, give 0. Pointer 7457 is mapped
  // on its own, before the table search.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // upper_bound finds the first range that starts above pointer, so the one before it holds
  // pointer. The point is then that range's first point plus the offset into it: a range that
  // starts at pointer P with point Q gives Q + 5 for pointer P + 5.
  const std::uint32_t* after =
      std::upper_bound(std::begin(kGb18030RangePointers), std::end(kGb18030RangePointers), pointer);
  const auto at = static_cast<std::size_t>(after - std::begin(kGb18030RangePointers) - 1);
  return kGb18030RangePoints[at] + pointer - kGb18030RangePointers[at];
}

// The inverse of gb18030RangePoint. It finds the range by the same upper_bound step, over
// kGb18030RangePoints, and maps 0xE7C7 back to 7457 before the search.
unsigned long gb18030RangePointer(unsigned long point) {
  if (point == 0xE7C7) return 7457;
  const std::uint32_t* after = std::upper_bound(std::begin(kGb18030RangePoints), std::end(kGb18030RangePoints), point);
  const auto at = static_cast<std::size_t>(after - std::begin(kGb18030RangePoints) - 1);
  return kGb18030RangePointers[at] + point - kGb18030RangePoints[at];
}

// The decode table holds only 16 bits per entry. Pointers listed in the sorted kBig5Plane2 get
// 0x20000 ORed in, so a stored 0x1234 becomes U+21234. A stored 0 stays 0, which means no
// character.
unsigned long big5Point(unsigned pointer) {
  const unsigned long low = kBig5[pointer];
  if (low == 0) return 0;
  return std::binary_search(std::begin(kBig5Plane2), std::end(kBig5Plane2), pointer) ? 0x20000 | low : low;
}

// Shared by Shift_JIS (shiftJis true) and EUC-JP; it returns the byte count, or 0 when point has
// no pointer. U+00A5 and U+203E are written as the ASCII bytes 0x5C and 0x7E. U+FF61 to U+FF9F are
// written as one byte in Shift_JIS, and as 0x8E plus one byte in EUC-JP.
std::size_t encodeJapanese(bool shiftJis, unsigned long point, char (&out)[kMostWebBytes]) {
  if (point < 0x80 || (shiftJis && point == 0x80)) return put(out, {point});
  if (point == 0xA5) return put(out, {0x5C});
  if (point == 0x203E) return put(out, {0x7E});
  if (point >= 0xFF61 && point <= 0xFF9F) {
    if (shiftJis) return put(out, {point - 0xFF61 + 0xA1});
    return put(out, {0x8E, point - 0xFF61 + 0xA1});
  }
  // U+2212 is looked up as U+FF0D, so it is written with the bytes of U+FF0D.
  if (point == 0x2212) point = 0xFF0D;
  auto decode = [](std::uint16_t pointer) { return static_cast<unsigned long>(kJis0208[pointer]); };
  // Both lists decode through kJis0208, so any pointer found is one that kJis0208 turns back into
  // point.
  const std::optional<unsigned> pointer =
      shiftJis ? pointerOf(kShiftJisByPoint, decode, point) : pointerOf(kJis0208ByPoint, decode, point);
  if (!pointer) return 0;
  // EUC-JP has 94 pointers to a row, and each byte counts up from 0xA1. For example, pointer 200
  // gives 200/94 = 2, which is 0xA3, and 200%94 = 12, which is 0xAD.
  if (!shiftJis) return put(out, {*pointer / 94 + 0xA1, *pointer % 94 + 0xA1});
  // Shift_JIS has 188 pointers to a lead byte. Leads from 0x1F on jump to 0xE0 and above, past
  // 0xA0 to 0xDF, which decodeShiftJis reads as single bytes. Trails from 0x3F on skip 0x7F. For
  // example, pointer 283 gives lead 1, which is 0x82, and trail 95, which is 0xA0.
  const unsigned lead = *pointer / 188;
  const unsigned trail = *pointer % 188;
  return put(out, {lead + (lead < 0x1F ? 0x81u : 0xC1u), trail + (trail < 0x3F ? 0x40u : 0x41u)});
}

// Shared by GBK (gbk true) and gb18030. A point found in kGb18030 gets two bytes. Otherwise
// gb18030 writes four bytes from the range pointer, and GBK returns 0.
std::size_t encodeChinese(bool gbk, unsigned long point, char (&out)[kMostWebBytes]) {
  if (point < 0x80) return put(out, {point});
  if (point == 0xE5E5) return 0;  // its bytes decode as U+3000
  // GBK writes the euro sign as the single byte 0x80, which decodeGb18030 reads back as U+20AC.
  if (gbk && point == 0x20AC) return put(out, {0x80});
  auto decode = [](std::uint16_t pointer) { return static_cast<unsigned long>(kGb18030[pointer]); };
  if (std::optional<unsigned> pointer = pointerOf(kGb18030ByPoint, decode, point)) {
    // There are 190 pointers to a lead byte from 0x81, and trails from 0x3F on skip 0x7F. For
    // example, pointer 450 gives 450/190 = 2, which is 0x83, and trail 70, which is 0x87.
    const unsigned trail = *pointer % 190;
    return put(out, {*pointer / 190 + 0x81, trail + (trail < 0x3F ? 0x40u : 0x41u)});
  }
  if (gbk) return 0;
  // The range pointer is split with place values 12600, 1260 and 10, the way decodeGb18030 joins
  // it. For example, pointer 15154 gives 0x82 0x32 0x84 0x34.
  unsigned long pointer = gb18030RangePointer(point);
  const unsigned long first = pointer / 12600;
  pointer %= 12600;
  const unsigned long second = pointer / 1260;
  pointer %= 1260;
  return put(out, {first + 0x81, second + 0x30, pointer / 10 + 0x81, pointer % 10 + 0x30});
}

// Points above U+FFFF are searched in the plane-2 list, and all others in kBig5ByPoint; both
// decode through big5Point. There are 157 pointers to a lead byte from 0x81. Trails from 0x3F on
// jump to 0xA1, which leaves out 0x7F to 0xA0.
std::size_t encodeBig5(unsigned long point, char (&out)[kMostWebBytes]) {
  if (point < 0x80) return put(out, {point});
  auto decode = [](std::uint16_t pointer) { return big5Point(pointer); };
  const std::optional<unsigned> pointer =
      point > 0xFFFF ? pointerOf(kBig5Plane2ByPoint, decode, point) : pointerOf(kBig5ByPoint, decode, point);
  if (!pointer) return 0;
  const unsigned trail = *pointer % 157;
  return put(out, {*pointer / 157 + 0x81, trail + (trail < 0x3F ? 0x40u : 0x62u)});
}

// A character of one code point that takes length bytes.
WebDecoded character(unsigned long point, std::size_t length) {
  return {WebDecodedKind::Character, static_cast<std::uint8_t>(length), 1, {point, 0}};
}
// An error that takes length bytes; count stays 0.
WebDecoded invalid(std::size_t length) { return {WebDecodedKind::Invalid, static_cast<std::uint8_t>(length)}; }
// Length 0: no byte is taken, and the caller must supply more bytes before this decodes.
constexpr WebDecoded kIncomplete{WebDecodedKind::Incomplete, 0};

// An error at a lead byte and the byte after it: the byte is read again
// when it is ASCII.
WebDecoded invalidPair(unsigned char second) { return invalid(second < 0x80 ? 1 : 2); }
// A table value of 0 means no character, so the pair becomes an error of the length invalidPair
// picks.
WebDecoded pairOrInvalid(unsigned long point, unsigned char second) {
  return point != 0 ? character(point, 2) : invalidPair(second);
}

unsigned char byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
bool within(unsigned char byte, unsigned low, unsigned high) { return byte >= low && byte <= high; }

// Bytes up to 0x80 stand for themselves, and 0xA1 to 0xDF stand for U+FF61 to U+FF9F. Any other
// lead outside 0x81 to 0x9F and 0xE0 to 0xFC is a one-byte error.
WebDecoded decodeShiftJis(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  if (lead <= 0x80) return character(lead, 1);
  if (within(lead, 0xA1, 0xDF)) return character(0xFF61 - 0xA1 + lead, 1);
  if (!within(lead, 0x81, 0x9F) && !within(lead, 0xE0, 0xFC)) return invalid(1);
  if (bytes.size() < 2) return kIncomplete;
  const unsigned char trail = byteAt(bytes, 1);
  if (!within(trail, 0x40, 0x7E) && !within(trail, 0x80, 0xFC)) return invalidPair(trail);
  // This undoes encodeJapanese's split. For example, 0x82 0xA0 gives (0x82-0x81)*188 + 0xA0-0x41 =
  // 283.
  const unsigned pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 + trail - (trail < 0x7F ? 0x40u : 0x41u);
  // Pointers 8836 to 10715 are not looked up; they map in order onto code points from U+E000, so
  // 8836 gives U+E000.
  if (pointer >= 8836 && pointer <= 10715) return character(0xE000 - 8836 + pointer, 2);
  return pairOrInvalid(kJis0208[pointer], trail);
}

// Lead 0x8E takes one more byte, for U+FF61 to U+FF9F. Lead 0x8F takes two more bytes, looked up
// in kJis0212. Leads 0xA1 to 0xFE take one more byte, looked up in kJis0208. Both tables use rows
// of 94, counted from 0xA1.
WebDecoded decodeEucJp(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  if (lead < 0x80) return character(lead, 1);
  if (lead != 0x8E && lead != 0x8F && !within(lead, 0xA1, 0xFE)) return invalid(1);
  if (bytes.size() < 2) return kIncomplete;
  const unsigned char second = byteAt(bytes, 1);
  if (lead == 0x8E && within(second, 0xA1, 0xDF)) return character(0xFF61 - 0xA1 + second, 2);
  if (lead == 0x8F && within(second, 0xA1, 0xFE)) {
    if (bytes.size() < 3) return kIncomplete;
    const unsigned char third = byteAt(bytes, 2);
    const unsigned long point = within(third, 0xA1, 0xFE) ? kJis0212[(second - 0xA1) * 94 + third - 0xA1] : 0;
    // A bad third byte gives an error of two bytes when it is ASCII, so that it is read again,
    // just as invalidPair does for a second byte.
    return point != 0 ? character(point, 3) : invalid(third < 0x80 ? 2 : 3);
  }
  // Reached by 0x8E with a second byte outside 0xA1 to 0xDF, by 0x8F with one outside 0xA1 to
  // 0xFE, or by an 0xA1 to 0xFE lead with a bad second byte.
  if (!within(lead, 0xA1, 0xFE) || !within(second, 0xA1, 0xFE)) return invalidPair(second);
  return pairOrInvalid(kJis0208[(lead - 0xA1) * 94 + second - 0xA1], second);
}

// Rows of 190 pointers, counted from lead 0x81 and trail 0x41. For example, 0x82 0x41 is pointer
// 190.
WebDecoded decodeEucKr(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  if (lead < 0x80) return character(lead, 1);
  if (!within(lead, 0x81, 0xFE)) return invalid(1);
  if (bytes.size() < 2) return kIncomplete;
  const unsigned char trail = byteAt(bytes, 1);
  if (!within(trail, 0x41, 0xFE)) return invalidPair(trail);
  return pairOrInvalid(kEucKr[(lead - 0x81) * 190 + trail - 0x41], trail);
}

// Trails run 0x40 to 0x7E and then 0xA1 to 0xFE. The second run is offset by 0x62 so that it
// follows the first: 0xA1 gives 63.
WebDecoded decodeBig5(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  if (lead < 0x80) return character(lead, 1);
  if (!within(lead, 0x81, 0xFE)) return invalid(1);
  if (bytes.size() < 2) return kIncomplete;
  const unsigned char trail = byteAt(bytes, 1);
  if (!within(trail, 0x40, 0x7E) && !within(trail, 0xA1, 0xFE)) return invalidPair(trail);
  const unsigned pointer = (lead - 0x81u) * 157 + trail - (trail < 0x7F ? 0x40u : 0x62u);
  // A letter with an accent that Unicode has no one character for.
  if (pointer == 1133 || pointer == 1135 || pointer == 1164 || pointer == 1166) {
    // Pointers 1133 and 1135 give U+00CA, and 1164 and 1166 give U+00EA. Each is followed by
    // U+0304 (for 1133 and 1164) or U+030C (for 1135 and 1166). A count of 2 tells the caller to
    // take both points.
    WebDecoded pair = character(pointer < 1164 ? 0xCA : 0xEA, 2);
    pair.count = 2;
    pair.points[1] = pointer == 1133 || pointer == 1164 ? 0x304 : 0x30C;
    return pair;
  }
  return pairOrInvalid(big5Point(pointer), trail);
}

// Also used for GBK. 0x80 is the euro sign and 0xFF is always an error. A second byte from 0x30 to
// 0x39 starts a four-byte sequence; any other second byte makes a two-byte one, looked up in
// kGb18030 the way encodeChinese splits it.
WebDecoded decodeGb18030(std::string_view bytes) {
  const unsigned char first = byteAt(bytes, 0);
  if (first < 0x80) return character(first, 1);
  if (first == 0x80) return character(0x20AC, 1);
  if (first == 0xFF) return invalid(1);
  if (bytes.size() < 2) return kIncomplete;
  const unsigned char second = byteAt(bytes, 1);
  if (within(second, 0x30, 0x39)) {
    // Four bytes, or an error that takes the first alone.
    if (bytes.size() < 3) return kIncomplete;
    const unsigned char third = byteAt(bytes, 2);
    // A bad third or fourth byte makes the error take the first byte alone, so the bytes after it
    // are read again.
    if (!within(third, 0x81, 0xFE)) return invalid(1);
    if (bytes.size() < 4) return kIncomplete;
    const unsigned char fourth = byteAt(bytes, 3);
    if (!within(fourth, 0x30, 0x39)) return invalid(1);
    // The pointer is joined with the place values 12600, 1260 and 10 that encodeChinese uses. A
    // pointer with no range point is an error that takes all four bytes.
    const unsigned long point = gb18030RangePoint((first - 0x81ul) * 12600 + (second - 0x30ul) * 1260 +
                                                  (third - 0x81ul) * 10 + fourth - 0x30ul);
    return point != 0 ? character(point, 4) : invalid(4);
  }
  if (!within(second, 0x40, 0x7E) && !within(second, 0x80, 0xFE)) return invalidPair(second);
  return pairOrInvalid(kGb18030[(first - 0x81u) * 190 + second - (second < 0x7F ? 0x40u : 0x41u)], second);
}

}  // namespace

// A linear search that compares whole names, case counting. ISO-8859-8 and ISO-8859-8-I give the
// same charset.
std::optional<WebCharset> webCharsetNamed(std::string_view name) {
  for (const Named& named : kNames)
    if (named.name == name) return named.charset;
  return std::nullopt;
}

std::size_t encodeInWebCharset(WebCharset charset, unsigned long point, char (&out)[kMostWebBytes]) {
  // Surrogates and points above kLastCodePoint have no bytes in any of these charsets.
  if (isHighSurrogate(point) || isLowSurrogate(point) || point > kLastCodePoint) return 0;
  switch (charset.kind) {
    case WebCharsetKind::SingleByte: {
      if (point < 0x80) return put(out, {point});
      // Each single-byte table holds the code points of bytes 0x80 to 0xFF. Its by-point list
      // orders those 128 offsets by code point, so the offset found plus 0x80 is the byte.
      const std::uint16_t(&upper)[128] = kSingleByte[charset.table];
      auto decode = [&](std::uint8_t at) { return static_cast<unsigned long>(upper[at]); };
      const std::optional<unsigned> at = pointerOf(kSingleByteByPoint[charset.table], decode, point);
      return at ? put(out, {0x80 + *at}) : 0;
    }
    case WebCharsetKind::ShiftJis:
      return encodeJapanese(true, point, out);
    case WebCharsetKind::EucJp:
      return encodeJapanese(false, point, out);
    case WebCharsetKind::EucKr: {
      if (point < 0x80) return put(out, {point});
      auto decode = [](std::uint16_t pointer) { return static_cast<unsigned long>(kEucKr[pointer]); };
      const std::optional<unsigned> pointer = pointerOf(kEucKrByPoint, decode, point);
      // The inverse of decodeEucKr: pointer 190 gives 0x82 0x41. No skip is needed, since trails
      // 0x41 to 0xFE are exactly 190 values.
      return pointer ? put(out, {*pointer / 190 + 0x81, *pointer % 190 + 0x41}) : 0;
    }
    case WebCharsetKind::Big5:
      return encodeBig5(point, out);
    case WebCharsetKind::Gbk:
      return encodeChinese(true, point, out);
    case WebCharsetKind::Gb18030:
      return encodeChinese(false, point, out);
  }
  // Reached only with a kind value outside the enumerators.
  return 0;
}

WebDecoded decodeFromWebCharset(WebCharset charset, std::string_view bytes) {
  // Empty input is Incomplete, so every decoder below can read bytes[0].
  if (bytes.empty()) return kIncomplete;
  switch (charset.kind) {
    case WebCharsetKind::SingleByte: {
      const unsigned char byte = byteAt(bytes, 0);
      if (byte < 0x80) return character(byte, 1);
      // A 0 in the table marks a byte with no character.
      const unsigned long point = kSingleByte[charset.table][byte - 0x80];
      return point != 0 ? character(point, 1) : invalid(1);
    }
    case WebCharsetKind::ShiftJis:
      return decodeShiftJis(bytes);
    case WebCharsetKind::EucJp:
      return decodeEucJp(bytes);
    case WebCharsetKind::EucKr:
      return decodeEucKr(bytes);
    case WebCharsetKind::Big5:
      return decodeBig5(bytes);
    case WebCharsetKind::Gbk:
    // GBK decodes as gb18030, so it also reads four-byte sequences that its own encoder never
    // writes.
    case WebCharsetKind::Gb18030:
      return decodeGb18030(bytes);
  }
  return invalid(1);
}

}  // namespace vask::platform
