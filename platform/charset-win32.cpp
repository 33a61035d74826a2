#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/charset.h"
#include "platform/unicode.h"

namespace vask::platform {
namespace {

struct CodePage {
  std::string_view browsers;
  UINT codePage;
};
// Shift_JIS, EUC-KR, GBK and Big5 are what browsers mean by them: Microsoft's
// own code pages.
constexpr CodePage kCodePages[] = {
    {"IBM866", 866},        {"ISO-8859-2", 28592},  {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},  {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598},  {"ISO-8859-8-I", 28598},
    {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
    {"KOI8-U", 21866},      {"macintosh", 10000},   {"x-mac-cyrillic", 10007},
    {"windows-874", 874},   {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254},
    {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"Shift_JIS", 932},     {"EUC-JP", 20932},
    {"EUC-KR", 949},        {"GBK", 936},           {"gb18030", 54936},
    {"Big5", 950},          {"UTF-8", CP_UTF8},
};

// The ISO-8859 charsets Windows has no code page for: the characters of
// their bytes A0 to FF (below A0 each byte is its own character).
struct ByteTable {
  std::string_view browsers;
  std::uint16_t upper[96];
};
constexpr ByteTable kByteTables[] = {
    {"ISO-8859-10",
     {0x00A0, 0x0104, 0x0112, 0x0122, 0x012A, 0x0128, 0x0136, 0x00A7, 0x013B, 0x0110, 0x0160, 0x0166, 0x017D, 0x00AD,
      0x016A, 0x014A, 0x00B0, 0x0105, 0x0113, 0x0123, 0x012B, 0x0129, 0x0137, 0x00B7, 0x013C, 0x0111, 0x0161, 0x0167,
      0x017E, 0x2015, 0x016B, 0x014B, 0x0100, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x012E, 0x010C, 0x00C9,
      0x0118, 0x00CB, 0x0116, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x0145, 0x014C, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x0168,
      0x00D8, 0x0172, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x0101, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5,
      0x00E6, 0x012F, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x0117, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x0146, 0x014D, 0x00F3,
      0x00F4, 0x00F5, 0x00F6, 0x0169, 0x00F8, 0x0173, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x0138}},
    {"ISO-8859-14",
     {0x00A0, 0x1E02, 0x1E03, 0x00A3, 0x010A, 0x010B, 0x1E0A, 0x00A7, 0x1E80, 0x00A9, 0x1E82, 0x1E0B, 0x1EF2, 0x00AD,
      0x00AE, 0x0178, 0x1E1E, 0x1E1F, 0x0120, 0x0121, 0x1E40, 0x1E41, 0x00B6, 0x1E56, 0x1E81, 0x1E57, 0x1E83, 0x1E60,
      0x1EF3, 0x1E84, 0x1E85, 0x1E61, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
      0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0174, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x1E6A,
      0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x0176, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5,
      0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0175, 0x00F1, 0x00F2, 0x00F3,
      0x00F4, 0x00F5, 0x00F6, 0x1E6B, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x0177, 0x00FF}},
    {"ISO-8859-16",
     {0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
      0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
      0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
      0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
      0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
      0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
      0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF}},
};

// A code page by the browsers' name, or by "cpN" as typedCharsets names an
// ANSI code page that has none.
std::optional<UINT> codePageOf(std::string_view charset) {
  for (const CodePage& page : kCodePages)
    if (page.browsers == charset) return page.codePage;
  if (charset.size() > 2 && charset.substr(0, 2) == "cp") {
    UINT number = 0;
    for (char c : charset.substr(2)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<UINT>(c - '0');
    }
    return number;
  }
  return std::nullopt;
}

const ByteTable* byteTableOf(std::string_view charset) {
  for (const ByteTable& table : kByteTables)
    if (table.browsers == charset) return &table;
  return nullptr;
}

// These code pages take no flags, and give no word on a default character.
bool takesNoFlags(UINT codePage) {
  return codePage == CP_UTF8 || codePage == 54936 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 ||
         (codePage >= 57002 && codePage <= 57011);
}

// One character (one or two UTF-16 units) in the code page, exactly, or none.
std::optional<std::string> encodeCharacter(const wchar_t* units, int count, UINT codePage) {
  const bool noFlags = takesNoFlags(codePage);
  const DWORD flags = noFlags ? 0 : WC_NO_BEST_FIT_CHARS;
  char bytes[16];
  BOOL usedDefault = FALSE;
  int written = WideCharToMultiByte(codePage, flags, units, count, bytes, sizeof bytes, nullptr,
                                    noFlags ? nullptr : &usedDefault);
  if (written <= 0 || usedDefault) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(written));
}

std::optional<std::string> encodeInTable(unsigned long point, const ByteTable& table) {
  if (point < 0xA0) return std::string(1, static_cast<char>(point));
  for (std::size_t at = 0; at < 96; ++at)
    if (table.upper[at] == point) return std::string(1, static_cast<char>(0xA0 + at));
  return std::nullopt;
}

// From UTF-8, one character at a time, so that the first one the target
// cannot hold is found where it starts.
Conversion fromUtf8(std::string_view text, std::optional<UINT> codePage, const ByteTable* table) {
  Conversion result;
  result.outcome = ConversionOutcome::Done;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Sequence sequence = utf8SequenceAt(text, at);
    std::optional<std::string> bytes;
    if (sequence.length != 0 && !isHighSurrogate(sequence.point) && !isLowSurrogate(sequence.point)) {
      if (table != nullptr) {
        bytes = encodeInTable(sequence.point, *table);
      } else if (*codePage == CP_UTF8) {
        bytes = std::string(text.substr(at, sequence.length));
      } else {
        wchar_t units[2];
        int count = 1;
        if (sequence.point < 0x10000) {
          units[0] = static_cast<wchar_t>(sequence.point);
        } else {
          SurrogatePair pair = pairOf(sequence.point);
          units[0] = static_cast<wchar_t>(pair.high);
          units[1] = static_cast<wchar_t>(pair.low);
          count = 2;
        }
        bytes = encodeCharacter(units, count, *codePage);
      }
    }
    if (!bytes) {
      result.outcome = ConversionOutcome::Stopped;
      result.stoppedAt = at;
      return result;
    }
    result.text += *bytes;
    at += sequence.length;
  }
  return result;
}

// From a code page to UTF-8, as the typed text in the ANSI code page is.
Conversion toUtf8(std::string_view text, UINT codePage) {
  Conversion result;
  result.outcome = ConversionOutcome::Stopped;
  if (text.empty()) {
    result.outcome = ConversionOutcome::Done;
    return result;
  }
  const int size = static_cast<int>(text.size());
  int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return result;
  std::vector<wchar_t> wide(static_cast<std::size_t>(units));
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return result;
  result.text.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, result.text.data(), bytes, nullptr, nullptr);
  result.outcome = ConversionOutcome::Done;
  return result;
}

// How many bytes the character that starts with lead takes in a code page
// (1 for a table's charset); next is the byte after it, or -1 at the end.
std::size_t characterLength(UINT codePage, int maxCharSize, unsigned char lead, int next) {
  if (maxCharSize <= 1) return 1;
  if (codePage == CP_UTF8) return std::max<std::size_t>(utf8LengthOfLead(lead), 1);
  if (codePage == 54936) {
    if (lead < 0x81 || lead == 0xFF) return 1;
    if (next < 0) return 2;  // one more byte tells whether it takes four
    return next >= 0x30 && next <= 0x39 ? 4 : 2;
  }
  if (codePage == 20932) return lead == 0x8F ? 3 : lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE) ? 2 : 1;
  return IsDBCSLeadByteEx(codePage, lead) ? 2 : 1;
}

}  // namespace

// Through UTF-16: what the system converts every code page to and from.
struct PieceConverter::State {
  UINT from = 0, to = 0;
  const ByteTable* fromTable = nullptr;
  const ByteTable* toTable = nullptr;
  int fromMaxCharSize = 1;
  static constexpr std::size_t kUnits = 4096;
  wchar_t units[kUnits];
};

PieceConverter::PieceConverter() = default;
PieceConverter::~PieceConverter() = default;

bool PieceConverter::open(std::string_view from, std::string_view to) {
  state_.reset();
  auto side = [](std::string_view charset, UINT& page, const ByteTable*& table) {
    table = byteTableOf(charset);
    if (table != nullptr) return true;
    std::optional<UINT> found = codePageOf(charset);
    if (!found || (*found != CP_UTF8 && !IsValidCodePage(*found))) return false;
    page = *found;
    return true;
  };
  auto state = std::make_unique<State>();
  if (!side(from, state->from, state->fromTable) || !side(to, state->to, state->toTable)) return false;
  if (state->fromTable == nullptr) {
    CPINFO info;
    state->fromMaxCharSize = state->from == CP_UTF8          ? 4
                             : GetCPInfo(state->from, &info) ? static_cast<int>(info.MaxCharSize)
                                                             : 1;
  }
  state_ = std::move(state);
  return true;
}

namespace {

// bytes in from as UTF-16 units, or -1 when some byte is invalid in from.
int decodeUnits(const PieceConverter::State& state, std::string_view bytes, wchar_t* units, std::size_t room) {
  if (bytes.empty()) return 0;
  if (state.fromTable != nullptr) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const unsigned char byte = static_cast<unsigned char>(bytes[at]);
      units[at] = static_cast<wchar_t>(byte < 0xA0 ? byte : state.fromTable->upper[byte - 0xA0]);
    }
    return static_cast<int>(bytes.size());
  }
  const int count = MultiByteToWideChar(state.from, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                        units, static_cast<int>(room));
  return count <= 0 ? -1 : count;
}

// UTF-16 units in to, or -1 when some character has no place in it.
int encodeUnits(const PieceConverter::State& state, const wchar_t* units, int count, char* out, std::size_t room) {
  if (count == 0) return 0;
  if (state.toTable != nullptr) {
    std::size_t written = 0;
    for (int at = 0; at < count; ++at) {
      std::optional<std::string> byte = encodeInTable(static_cast<unsigned long>(units[at]), *state.toTable);
      if (!byte || written == room) return -1;
      out[written++] = (*byte)[0];
    }
    return static_cast<int>(written);
  }
  const bool noFlags = takesNoFlags(state.to);
  BOOL usedDefault = FALSE;
  const int written = WideCharToMultiByte(state.to, noFlags ? 0 : WC_NO_BEST_FIT_CHARS, units, count, out,
                                          static_cast<int>(room), nullptr, noFlags ? nullptr : &usedDefault);
  return written <= 0 || usedDefault ? -1 : written;
}

}  // namespace

PieceConversion PieceConverter::convert(std::string_view piece, std::span<char> out) {
  State& state = *state_;
  PieceConversion result;
  // Each byte in becomes at most one unit, and each unit at most three bytes
  // out (four for two units).
  const std::size_t take = std::min({piece.size(), State::kUnits, out.size() / 4});
  // Only whole characters are converted.
  std::size_t whole = 0;
  while (whole < take) {
    const int next = whole + 1 < piece.size() ? static_cast<unsigned char>(piece[whole + 1]) : -1;
    const std::size_t length =
        state.fromTable != nullptr
            ? 1
            : characterLength(state.from, state.fromMaxCharSize, static_cast<unsigned char>(piece[whole]), next);
    if (whole + length > take) break;
    whole += length;
  }
  auto stopped = [&](PieceOutcome outcome) {
    result.outcome = outcome;
    return result;
  };
  // The fast way, the whole of it at once.
  const int units = decodeUnits(state, piece.substr(0, whole), state.units, State::kUnits);
  const int written = units < 0 ? -1 : encodeUnits(state, state.units, units, out.data(), out.size());
  if (written >= 0) {
    result.read = whole;
    result.written = static_cast<std::size_t>(written);
  } else {
    // One character after another, to find the one that does not convert.
    for (std::size_t at = 0; at < whole;) {
      const int next = at + 1 < piece.size() ? static_cast<unsigned char>(piece[at + 1]) : -1;
      const std::size_t length =
          state.fromTable != nullptr
              ? 1
              : characterLength(state.from, state.fromMaxCharSize, static_cast<unsigned char>(piece[at]), next);
      const int one = decodeUnits(state, piece.substr(at, length), state.units, State::kUnits);
      const int bytes =
          one < 0 ? -1 : encodeUnits(state, state.units, one, out.data() + result.written, out.size() - result.written);
      if (bytes < 0) return stopped(PieceOutcome::Invalid);
      result.read = at += length;
      result.written += static_cast<std::size_t>(bytes);
    }
  }
  if (result.read == piece.size()) return result;
  if (take < piece.size() && whole == take) return stopped(PieceOutcome::OutputFull);
  // What is left is shorter than its character: cut by the piece's end, or
  // by what this call takes, which then is only short of room.
  return stopped(take == piece.size() ? PieceOutcome::Incomplete : PieceOutcome::OutputFull);
}

std::string outputCharset() { return "UTF-8"; }

Conversion convertText(std::string_view from, std::string_view to, std::string_view text) {
  std::optional<UINT> fromPage = codePageOf(from);
  std::optional<UINT> toPage = codePageOf(to);
  const ByteTable* toTable = byteTableOf(to);
  if (fromPage && *fromPage != CP_UTF8 && IsValidCodePage(*fromPage) && toPage == CP_UTF8)
    return toUtf8(text, *fromPage);
  if (fromPage != CP_UTF8 || (toTable == nullptr && !toPage)) return {};
  if (toTable == nullptr && *toPage != CP_UTF8 && !IsValidCodePage(*toPage)) return {};
  return fromUtf8(text, toPage, toTable);
}

TypedCharsets typedCharsets() {
  TypedCharsets charsets;
  DWORD mode = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  charsets.atTerminal = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  charsets.terminal = "UTF-8";  // a console is read as UTF-16 and handed on as UTF-8
  const UINT ansi = GetACP();
  charsets.redirected = "cp" + std::to_string(ansi);
  for (const CodePage& page : kCodePages)
    if (page.codePage == ansi) {
      charsets.redirected = std::string(page.browsers);
      break;
    }
  return charsets;
}

}  // namespace vask::platform
