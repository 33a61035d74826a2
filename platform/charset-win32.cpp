#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/raw_charset.h"
#include "platform/unicode.h"

namespace vask::platform {
namespace {

struct CodePage {
  std::string_view browsers;
  UINT codePage;
};
// The ANSI code pages by the names browsers give their charsets, which the
// Encoding Standard's tables then convert (charset.cpp); any other is "cpN".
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

// From UTF-8, one character at a time, so that the first one the target
// cannot hold is found where it starts.
Conversion fromUtf8(std::string_view text, UINT codePage) {
  Conversion result;
  result.outcome = ConversionOutcome::Done;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8CharacterAt(text, at);
    std::optional<std::string> bytes;
    if (sequence.length != 0) {
      const std::string_view character = text.substr(at, sequence.length);
      if (codePage == CP_UTF8) {
        bytes = std::string(character);
      } else {
        wchar_t units[2];
        int count = 0;
        putUtf16Units(character, Invalid::Replaced,
                      [&](unsigned unit) { units[count++] = static_cast<wchar_t>(unit); });
        bytes = encodeCharacter(units, count, codePage);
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

// How many bytes the character that starts with lead takes in a code page;
// next is the byte after it, or -1 at the end.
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
struct SystemPieceConverter::State {
  UINT from = 0, to = 0;
  int fromMaxCharSize = 1;
  static constexpr std::size_t kUnits = 4096;
  wchar_t units[kUnits];
};

SystemPieceConverter::SystemPieceConverter() = default;
SystemPieceConverter::~SystemPieceConverter() = default;

bool SystemPieceConverter::open(std::string_view from, std::string_view to) {
  state_.reset();
  auto side = [](std::string_view charset, UINT& page) {
    std::optional<UINT> found = codePageOf(charset);
    if (!found || (*found != CP_UTF8 && !IsValidCodePage(*found))) return false;
    page = *found;
    return true;
  };
  auto state = std::make_unique<State>();
  if (!side(from, state->from) || !side(to, state->to)) return false;
  CPINFO info;
  state->fromMaxCharSize = state->from == CP_UTF8          ? 4
                           : GetCPInfo(state->from, &info) ? static_cast<int>(info.MaxCharSize)
                                                           : 1;
  state_ = std::move(state);
  return true;
}

namespace {

// bytes in from as UTF-16 units, or -1 when some byte is invalid in from.
int decodeUnits(const SystemPieceConverter::State& state, std::string_view bytes, wchar_t* units, std::size_t room) {
  if (bytes.empty()) return 0;
  const int count = MultiByteToWideChar(state.from, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                        units, static_cast<int>(room));
  return count <= 0 ? -1 : count;
}

// UTF-16 units in to, or -1 when some character has no place in it.
int encodeUnits(const SystemPieceConverter::State& state, const wchar_t* units, int count, char* out,
                std::size_t room) {
  if (count == 0) return 0;
  const bool noFlags = takesNoFlags(state.to);
  BOOL usedDefault = FALSE;
  const int written = WideCharToMultiByte(state.to, noFlags ? 0 : WC_NO_BEST_FIT_CHARS, units, count, out,
                                          static_cast<int>(room), nullptr, noFlags ? nullptr : &usedDefault);
  return written <= 0 || usedDefault ? -1 : written;
}

}  // namespace

PieceConversion SystemPieceConverter::convert(std::string_view piece, std::span<char> out) {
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
        characterLength(state.from, state.fromMaxCharSize, static_cast<unsigned char>(piece[whole]), next);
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
          characterLength(state.from, state.fromMaxCharSize, static_cast<unsigned char>(piece[at]), next);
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

Conversion systemConvertText(std::string_view from, std::string_view to, std::string_view text) {
  std::optional<UINT> fromPage = codePageOf(from);
  std::optional<UINT> toPage = codePageOf(to);
  if (fromPage && *fromPage != CP_UTF8 && IsValidCodePage(*fromPage) && toPage == CP_UTF8)
    return toUtf8(text, *fromPage);
  if (fromPage != CP_UTF8 || !toPage) return {};
  if (*toPage != CP_UTF8 && !IsValidCodePage(*toPage)) return {};
  return fromUtf8(text, *toPage);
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

std::string typedName(std::string_view typed) {
  if (isValidUtf8(typed)) return std::string(typed);
  // A console window's input is read as UTF-16, and handed on as UTF-8.
  const TypedCharsets charsets = typedCharsets();
  if (charsets.atTerminal) return std::string(typed);
  Conversion converted = convertText(charsets.redirected, "UTF-8", typed);
  return converted.outcome == ConversionOutcome::Done ? std::move(converted.text) : std::string(typed);
}

}  // namespace vask::platform
