#include <windows.h>

#include "platform/raw_files.h"
#include "platform/system_path-win32.h"
#include "platform/system_path.h"
#include "platform/text-win32.h"

namespace vask::platform {

namespace {

// Room left under MAX_PATH for an 8.3 name, as CreateDirectory demands.
constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;

bool hasPrefix(std::wstring_view path, std::wstring_view prefix) { return path.substr(0, prefix.size()) == prefix; }

bool isPrefixed(std::wstring_view path) { return hasPrefix(path, L"\\\\?\\") || hasPrefix(path, L"\\\\.\\"); }

std::wstring withBackslashes(std::string_view typed) {
  std::wstring path = widen(typed);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// The system's own absolute spelling of a path, with its "." and ".." worked
// out; the path itself when it cannot say.
std::wstring fullPathOf(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

// Under the prefix the system takes a path as it is: no clean-up, no device
// names, no length limit. So the path must already be absolute and clean.
std::wstring prefixed(const std::wstring& full) {
  if (isPrefixed(full)) return full;
  if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Win32 drops a final dot or space of a name it is given; a typed name means
// what it would mean to any other program.
std::wstring_view asWin32CleansIt(std::wstring_view name) {
  std::size_t end = name.find_last_not_of(L". ");
  return end == std::wstring_view::npos ? name : name.substr(0, end + 1);
}

// A typed path: the folder part made absolute and cleaned up by the system,
// then the final name appended by hand, cleaned as Win32 cleans it: given to
// the system whole, a name like aux.html or com1.txt would be taken for a
// device.
std::wstring prefixedFullPath(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') cut = 1;  // C:name
  std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  std::wstring_view name = std::wstring_view(path).substr(folder.size());
  name = asWin32CleansIt(name);
  if (name.empty() || name == L"." || name == L"..") return prefixed(fullPathOf(path));
  std::wstring full = fullPathOf(folder.empty() ? L"." : folder);
  if (full.back() != L'\\') full += L'\\';
  return prefixed(full + std::wstring(name));
}

}  // namespace

std::wstring systemPathW(std::string_view typed) {
  std::wstring path = withBackslashes(typed);
  if (isPrefixed(path)) return path;
  if (fullPathOf(path).size() < kClassicPathLimit) return path;
  return prefixedFullPath(path);
}

std::wstring openingPathW(std::string_view systemPath) {
  std::wstring path = withBackslashes(systemPath);
  if (isPrefixed(path)) return path;
  return prefixedFullPath(path);
}

std::wstring foundFolderPathW(std::string_view typedFolder) {
  std::wstring full = fullPathOf(typedFolder.empty() ? std::wstring(L".") : withBackslashes(typedFolder));
  if (full.empty() || full.back() != L'\\') full += L'\\';
  return prefixed(full);
}

SystemPath belowFolder(const SystemPath& folder, std::string_view listedFolders) {
  std::string path = folder.text();
  for (char c : listedFolders) path += c == '/' ? '\\' : c;
  return SystemPath(std::move(path));
}

SystemPath toSystemPath(std::string_view typed) { return SystemPath(narrow(systemPathW(typed))); }

// The path every later look opens it by (openingPathW): a found file's,
// already absolute under the prefix, exactly as it is, since a second pass
// through the system's clean-up would drop a final dot or space of its names
// (c0. would become c0, another file); a typed one (a chain file's) with its
// folder made absolute and its final name appended by hand, so that a name
// like com1 is never taken for the device \\.\COM1.
SystemPath absolutePath(const SystemPath& path) { return givenBySystem(narrow(openingPathW(path.text()))); }

}  // namespace vask::platform
