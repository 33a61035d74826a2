#include <windows.h>

#include "platform/text-win32.h"
#include "platform/unicode.h"

namespace vask::platform {

// Unpaired surrogates survive the round trip (as the three bytes UTF-8 would
// give their value), so a name the system lists with one is reopened as it
// is, never as a neighbour named with a real U+FFFD. Bytes that are no UTF-8
// at all become U+FFFD, as the system's own conversion makes them.
std::wstring widen(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  putUtf16Units(utf8, Invalid::Replaced, [&wide](unsigned unit) { wide += static_cast<wchar_t>(unit); });
  return wide;
}

std::string narrow(std::wstring_view utf16) { return utf8OfUnits(utf16); }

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
