#include <windows.h>

#include "platform/text-win32.h"
#include "platform/unicode.h"

namespace vask::platform {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

void appendUtf8(std::string& bytes, unsigned long point) {
  auto put = [&bytes](char byte) { bytes += byte; };
  putUtf8(point, put);
}

}  // namespace

// Unpaired surrogates survive the round trip (as the three bytes UTF-8 would
// give their value), so a name the system lists with one is reopened as it
// is, never as a neighbour named with a real U+FFFD. Bytes that are no UTF-8
// at all become U+FFFD, as the system's own conversion makes them.
std::wstring widen(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    Utf8Sequence decoded = utf8SequenceAt(utf8, at);
    if (decoded.length == 0) {
      wide += kReplacement;
      ++at;
      continue;
    }
    at += decoded.length;
    if (decoded.point < 0x10000) {
      wide += static_cast<wchar_t>(decoded.point);
    } else {
      SurrogatePair pair = pairOf(decoded.point);
      wide += static_cast<wchar_t>(pair.high);
      wide += static_cast<wchar_t>(pair.low);
    }
  }
  return wide;
}

std::string narrow(std::wstring_view utf16) {
  std::string bytes;
  bytes.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    unsigned unit = static_cast<unsigned short>(utf16[at]);
    if (isHighSurrogate(unit) && at + 1 < utf16.size() && isLowSurrogate(static_cast<unsigned short>(utf16[at + 1]))) {
      unsigned low = static_cast<unsigned short>(utf16[++at]);
      appendUtf8(bytes, pointOfPair(unit, low));
    } else {
      appendUtf8(bytes, unit);
    }
  }
  return bytes;
}

std::string describeError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_DIRECTORY:
      return "Not a directory";
    default:
      break;
  }
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : L"Error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return narrow(message);
}

}  // namespace vask::platform
