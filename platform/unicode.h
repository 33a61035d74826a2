#pragma once
// The one home of UTF-8 and UTF-16 for every layer: the byte-order marks,
// reading UTF-8 a sequence at a time, writing a code point as UTF-8, the
// surrogate pairs, and UTF-16 as Windows programs save text (Notepad's
// "Unicode", Windows PowerShell's Out-File) read in pieces of any size. Pure
// logic, no system call: the dialogue, the editor and the Win32 names share it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

// The UTF-8 byte-order mark. At the start of a file being edited it stays at
// the start; at the start of a file read for a text or a fragment it is left
// out. Either way it is never part of a line that is compared.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Utf16Order { LittleEndian, BigEndian };

inline constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
inline constexpr std::size_t kUtf16MarkLength = 2;

inline std::string_view utf16MarkOf(Utf16Order order) {
  return order == Utf16Order::BigEndian ? kUtf16BigEndianMark : kUtf16LittleEndianMark;
}

// The byte order a file's first bytes announce with a UTF-16 mark, if any.
inline std::optional<Utf16Order> utf16OrderOf(std::string_view start) {
  if (start.starts_with(kUtf16LittleEndianMark)) return Utf16Order::LittleEndian;
  if (start.starts_with(kUtf16BigEndianMark)) return Utf16Order::BigEndian;
  return std::nullopt;
}

// The code unit of two bytes in the given order.
inline unsigned utf16UnitOf(unsigned first, unsigned second, Utf16Order order) {
  return order == Utf16Order::LittleEndian ? first | (second << 8) : (first << 8) | second;
}

constexpr bool isHighSurrogate(unsigned long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(unsigned long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of a surrogate pair, and the pair of a point above U+FFFF.
constexpr unsigned long pointOfPair(unsigned long high, unsigned long low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
struct SurrogatePair {
  unsigned high = 0;
  unsigned low = 0;
};
constexpr SurrogatePair pairOf(unsigned long point) {
  return {static_cast<unsigned>(0xD800 + ((point - 0x10000) >> 10)),
          static_cast<unsigned>(0xDC00 + ((point - 0x10000) & 0x3FF))};
}

// How many bytes the UTF-8 sequence that lead begins takes: 1 for ASCII, 0
// for a byte that begins none (a continuation byte, C0, C1, F5 to FF).
constexpr std::size_t utf8LengthOfLead(unsigned char lead) {
  return lead < 0x80                    ? 1
         : lead >= 0xC2 && lead <= 0xDF ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}

inline constexpr unsigned long kLastCodePoint = 0x10FFFF;

struct Utf8Sequence {
  unsigned long point = 0;
  std::size_t length = 0;  // 0: no valid sequence starts here
};

// The sequence at bytes[at]. Three-byte forms of surrogates are taken, as
// they stand for unpaired ones in names and in files carried losslessly.
inline Utf8Sequence utf8SequenceAt(std::string_view bytes, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = utf8LengthOfLead(lead);
  if (length == 0 || at + length > bytes.size()) return {};
  unsigned long point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    point = (point << 6) | (next & 0x3F);
  }
  constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > kLastCodePoint) return {};
  return {point, length};
}

// The sequence at bytes[at] when it is a character: a surrogate's form is
// none, as no charset holds one.
inline Utf8Sequence utf8CharacterAt(std::string_view bytes, std::size_t at) {
  const Utf8Sequence sequence = utf8SequenceAt(bytes, at);
  if (isHighSurrogate(sequence.point) || isLowSurrogate(sequence.point)) return {};
  return sequence;
}

// Whether bytes from at are the start of a UTF-8 sequence that their end
// cuts, which the next piece may complete.
inline bool isCutUtf8(std::string_view bytes, std::size_t at) {
  const std::size_t length = utf8LengthOfLead(static_cast<unsigned char>(bytes[at]));
  if (length == 0 || at + length <= bytes.size()) return false;
  for (std::size_t next = at + 1; next < bytes.size(); ++next)
    if ((static_cast<unsigned char>(bytes[next]) & 0xC0) != 0x80) return false;
  return true;
}

// The length of bytes without the start of a sequence that their end cuts,
// so that what is written out holds whole characters; any lead byte counts
// (a stray C0 or F8 waits for its continuation bytes too).
inline std::size_t completeUtf8Length(std::string_view bytes) {
  const std::size_t end = bytes.size();
  std::size_t back = 0;
  while (back < 3 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back < end) {
    const auto lead = static_cast<unsigned char>(bytes[end - 1 - back]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > back + 1) return end - back - 1;
  }
  return end;
}

// Whether bytes are strict UTF-8 (no surrogates, no long forms), fed in
// pieces of any size: a sequence may be cut between two.
class Utf8Check {
 public:
  void feed(std::string_view bytes) {
    for (char c : bytes) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (need_ == 0) {
        if (b < 0x80) continue;
        const std::size_t length = utf8LengthOfLead(b);
        if (length == 0) {
          valid_ = false;
          return;
        }
        need_ = static_cast<int>(length) - 1;
        // The second byte's range rules out long forms, surrogates and
        // points above U+10FFFF.
        low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        high_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
      } else {
        if (b < low_ || b > high_) {
          valid_ = false;
          return;
        }
        low_ = 0x80;
        high_ = 0xBF;
        --need_;
      }
    }
  }
  bool valid() const { return valid_; }
  bool endsValid() const { return valid_ && need_ == 0; }

 private:
  int need_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
  bool valid_ = true;
};

inline bool isValidUtf8(std::string_view bytes) {
  Utf8Check check;
  check.feed(bytes);
  return check.endsValid();
}

template <typename Put>
void putUtf8(unsigned long point, Put& put) {
  if (point < 0x80) {
    put(static_cast<char>(point));
  } else if (point < 0x800) {
    put(static_cast<char>(0xC0 | (point >> 6)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    put(static_cast<char>(0xE0 | (point >> 12)));
    put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (point >> 18)));
    put(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

struct Utf16Reader {
  Utf16Order order = Utf16Order::LittleEndian;
  int heldByte = -1;           // the first byte of a code unit split between two pieces
  unsigned highSurrogate = 0;  // the first half of a pair, waiting for its second
  bool invalid = false;        // an unpaired surrogate was met
};

// Hands point(code point) every character that bytes complete, and calls
// unpaired() for each unpaired surrogate; one that sets reader.invalid ends
// the reading there, the rest of the text read no more.
template <typename Point, typename Unpaired>
void readUtf16Points(Utf16Reader& reader, std::string_view bytes, Point point, Unpaired unpaired) {
  for (char byte : bytes) {
    if (reader.invalid) return;
    if (reader.heldByte < 0) {
      reader.heldByte = static_cast<unsigned char>(byte);
      continue;
    }
    unsigned unit = utf16UnitOf(static_cast<unsigned>(reader.heldByte), static_cast<unsigned char>(byte), reader.order);
    reader.heldByte = -1;
    if (reader.highSurrogate != 0) {
      const unsigned high = reader.highSurrogate;
      reader.highSurrogate = 0;
      if (isLowSurrogate(unit)) {
        point(pointOfPair(high, unit));
        continue;
      }
      unpaired();
      if (reader.invalid) return;
    }
    if (isHighSurrogate(unit)) {
      reader.highSurrogate = unit;
    } else if (isLowSurrogate(unit)) {
      unpaired();
    } else {
      point(unit);
    }
  }
}

// Hands put(char) the UTF-8 of every code unit that bytes complete. An
// unpaired surrogate makes the text invalid: nothing more is read from it.
template <typename Put>
void readUtf16(Utf16Reader& reader, std::string_view bytes, Put put) {
  readUtf16Points(
      reader, bytes, [&](unsigned long point) { putUtf8(point, put); }, [&] { reader.invalid = true; });
}

// Whether the text read is valid UTF-16 and complete: no unpaired surrogate,
// and no half code unit or half pair left at its end.
inline bool endsWhole(const Utf16Reader& reader) {
  return !reader.invalid && reader.heldByte < 0 && reader.highSurrogate == 0;
}

// The other way: hands put(unit) the UTF-16 code units of utf8. The
// three-byte forms of surrogates (as the Windows build carries unpaired ones
// in names) give those code units. A byte that is no UTF-8 gives U+FFFD, or,
// when Invalid::NoResult, ends it there: false then.
enum class Invalid { Replaced, NoResult };
template <typename PutUnit>
bool putUtf16Units(std::string_view utf8, Invalid invalid, PutUnit put) {
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Sequence sequence = utf8SequenceAt(utf8, at);
    if (sequence.length == 0) {
      if (invalid == Invalid::NoResult) return false;
      put(0xFFFDu);
      ++at;
      continue;
    }
    at += sequence.length;
    if (sequence.point < 0x10000) {
      put(static_cast<unsigned>(sequence.point));
    } else {
      const SurrogatePair pair = pairOf(sequence.point);
      put(pair.high);
      put(pair.low);
    }
  }
  return true;
}

// UTF-8 as UTF-16 bytes in the given order, for text written into a file in
// UTF-16: with Invalid::NoResult, none for text that is not all UTF-8, so
// that a fragment that no UTF-16 text can hold matches nothing.
std::optional<std::string> utf16Of(std::string_view utf8, Utf16Order order, Invalid invalid);

// The UTF-8 of UTF-16 code units as the system gives them (names, what a
// console reads). An unpaired surrogate is kept, as the three bytes UTF-8
// would give its value, so that a name holding one is reopened as it is.
template <typename Unit>
std::string utf8OfUnits(std::basic_string_view<Unit> units) {
  std::string bytes;
  bytes.reserve(units.size());
  auto put = [&bytes](char byte) { bytes += byte; };
  for (std::size_t at = 0; at < units.size(); ++at) {
    const auto unit = static_cast<unsigned>(units[at]);
    if (isHighSurrogate(unit) && at + 1 < units.size() && isLowSurrogate(static_cast<unsigned>(units[at + 1]))) {
      putUtf8(pointOfPair(unit, static_cast<unsigned>(units[++at])), put);
    } else {
      putUtf8(unit, put);
    }
  }
  return bytes;
}

}  // namespace vask
