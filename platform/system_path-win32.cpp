#include <windows.h>

#include "platform/system_path.h"
#include "platform/system_path-win32.h"
#include "platform/text-win32.h"

namespace vask::platform {

namespace {

// Room left under MAX_PATH for an 8.3 name, as CreateDirectory demands.
constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;

bool hasPrefix(std::wstring_view path, std::wstring_view prefix) { return path.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring systemPathW(std::string_view typed) {
  std::wstring path = widen(typed);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (hasPrefix(path, L"\\\\?\\") || hasPrefix(path, L"\\\\.\\")) return path;

  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < kClassicPathLimit) return path;
  // The prefix switches off the system's own clean-up of the path, so the
  // full path, already cleaned up, is the one to prefix.
  if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

SystemPath toSystemPath(std::string_view typed) { return SystemPath(narrow(systemPathW(typed))); }

}  // namespace vask::platform
