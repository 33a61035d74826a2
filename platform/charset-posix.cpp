#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/raw_charset.h"

namespace vask::platform {
namespace {

bool isUtf8Name(std::string_view name) {
  return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// The C locale's names for ASCII: a locale that says nothing about the bytes.
bool isAsciiName(std::string_view name) {
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name == "646";
}

}  // namespace

Conversion systemConvertText(std::string_view from, std::string_view to, std::string_view text) {
  Conversion result;
  iconv_t converter = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return result;
  result.outcome = ConversionOutcome::Done;
  // Room for the longest a character may become; grown when that was short.
  std::string out(4 * text.size() + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  std::size_t used = 0;
  for (bool flushing = false;;) {
    char* outAt = out.data() + used;
    std::size_t outLeft = out.size() - used;
    std::size_t done = flushing ? iconv(converter, nullptr, nullptr, &outAt, &outLeft)
                                : iconv(converter, &in, &inLeft, &outAt, &outLeft);
    used = static_cast<std::size_t>(outAt - out.data());
    if (done != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;  // a stateful charset's return to its first state
      continue;
    }
    if (errno == E2BIG) {
      out.resize(2 * out.size());
      continue;
    }
    // EILSEQ: a character with no place in to, or invalid in from; EINVAL:
    // a sequence cut short at the end.
    result.outcome = ConversionOutcome::Stopped;
    result.stoppedAt = text.size() - inLeft;
    break;
  }
  iconv_close(converter);
  out.resize(used);
  result.text = std::move(out);
  return result;
}

namespace {

// The environment's locale's charset, looked at without making the locale
// the process's: messages, in the system's words, stay as they are. Empty
// where it says nothing.
std::string localeCharset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  std::string name = locale == static_cast<locale_t>(nullptr) ? std::string() : nl_langinfo_l(CODESET, locale);
  if (locale != static_cast<locale_t>(nullptr)) freelocale(locale);
  if (isUtf8Name(name)) name = "UTF-8";
  if (isAsciiName(name)) name.clear();
  return name;
}

}  // namespace

struct SystemPieceConverter::State {
  iconv_t converter;
};

SystemPieceConverter::SystemPieceConverter() = default;

SystemPieceConverter::~SystemPieceConverter() {
  if (state_ != nullptr) iconv_close(state_->converter);
}

bool SystemPieceConverter::open(std::string_view from, std::string_view to) {
  if (state_ != nullptr) iconv_close(state_->converter);
  state_.reset();
  iconv_t converter = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  state_ = std::make_unique<State>(State{converter});
  return true;
}

PieceConversion SystemPieceConverter::convert(std::string_view piece, std::span<char> out) {
  char* in = const_cast<char*>(piece.data());
  std::size_t inLeft = piece.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(state_->converter, &in, &inLeft, &outAt, &outLeft);
  PieceConversion result;
  result.read = piece.size() - inLeft;
  result.written = out.size() - outLeft;
  if (done != static_cast<std::size_t>(-1)) return result;
  result.outcome = errno == E2BIG    ? PieceOutcome::OutputFull
                   : errno == EINVAL ? PieceOutcome::Incomplete
                                     : PieceOutcome::Invalid;
  return result;
}

std::string outputCharset() {
  std::string name = localeCharset();
  return name.empty() ? std::string("UTF-8") : name;
}

TypedCharsets typedCharsets() {
  TypedCharsets charsets;
  const std::string name = localeCharset();
  charsets.atTerminal = isatty(STDIN_FILENO) == 1;
  charsets.terminal = name;
  charsets.redirected = name;
  return charsets;
}

std::string typedName(std::string_view typed) { return std::string(typed); }

}  // namespace vask::platform
