#include <windows.h>

#include "platform/directory.h"
#include "platform/raw_directory.h"
#include "platform/raw_files.h"
#include "platform/system_path-win32.h"
#include "platform/text-win32.h"
#include "platform/wildcard.h"

namespace vask::platform {
namespace {

std::wstring upperCase(std::wstring_view text) {
  std::wstring upper(text);
  if (!upper.empty())
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()), upper.data(),
                  static_cast<int>(upper.size()), nullptr, nullptr, 0);
  return upper;
}

constexpr DWORD kSkippedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::vector<std::wstring> upperCaseNamePatterns(const SplitPattern& split) {
  std::vector<std::wstring> patterns{upperCase(widen(split.namePattern))};
  for (const std::string& pattern : split.moreNamePatterns) patterns.push_back(upperCase(widen(pattern)));
  return patterns;
}

bool matchesAny(const std::vector<std::wstring>& patterns, const std::wstring& name) {
  for (const std::wstring& pattern : patterns)
    if (matchesWildcard(pattern, name)) return true;
  return false;
}

}  // namespace

void listMatchingFiles(std::string_view pattern, const SplitPattern& split, SearchResult& result,
                       FilesFoundSoFar foundSoFar) {
  // The system matches the short 8.3 names too, so "*.htm" would also find
  // page.html; an entry is taken only when its own name matches.
  const std::vector<std::wstring> namePatterns = upperCaseNamePatterns(split);
  WIN32_FIND_DATAW entry{};
  // Several name patterns are matched here, on every name of the folder.
  const std::string searched = split.moreNamePatterns.empty() ? std::string(pattern) : split.folder + "*";
  HANDLE search = FindFirstFileExW(systemPathW(searched).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // No match at all is an empty result, not a failure.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
      result.folderOpened = true;
      return;
    }
    result.error = describeError(error);
    return;
  }
  result.folderOpened = true;
  // Every found name is opened exactly as listed, appended to the folder's
  // full path under the prefix, so that Win32 never rewrites it.
  result.systemFolder = givenBySystem(narrow(foundFolderPathW(split.folder)));

  std::vector<FoundFile>& names = result.files;
  do {
    if ((entry.dwFileAttributes & kSkippedAttributes) != 0) continue;
    std::wstring_view name = entry.cFileName;
    if (!matchesAny(namePatterns, upperCase(name))) continue;
    names.push_back({narrow(name), (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    if (foundSoFar != nullptr) foundSoFar(names.size());
  } while (FindNextFileW(search, &entry));
  // A listing cut short by a failure is no listing: the folder could not be
  // read, as on POSIX.
  DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    result.folderOpened = false;
    result.error = describeError(ended);
  }
}

// Windows holds no folder open for the files to be opened from (they are
// opened by path), so a folder is only learned to be readable by listing it.
bool openTreeTop(std::string_view typedFolder, SystemPath& path, OpenFile&, std::string&) {
  // Every name found below is appended exactly as listed to the folder's full
  // path under the prefix, so that Win32 never rewrites it.
  path = givenBySystem(narrow(foundFolderPathW(typedFolder)));
  return true;
}
bool openSubfolder(const OpenFile&, const std::string&, OpenFile&, FileIdentity&, std::string&) { return true; }

bool listTreeFolder(const OpenFile&, const SystemPath& path, const SplitPattern& split, std::uint32_t folderNumber,
                    std::vector<std::string>& subfolders, SearchResult& result, std::string& error, std::string&) {
  const std::vector<std::wstring> namePatterns = upperCaseNamePatterns(split);
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(systemPathW(path.text() + "*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_NO_MORE_FILES) return true;
    error = describeError(failure);
    return false;
  }
  do {
    // Hidden and system folders (.git, .svn) are not entered; a junction, a
    // folder link or any other reparse point is not followed.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
    std::wstring_view name = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (name != L"." && name != L".." && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        subfolders.push_back(narrow(name));
      continue;
    }
    if (!matchesAny(namePatterns, upperCase(name))) continue;
    result.files.push_back({narrow(name), (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, folderNumber});
  } while (FindNextFileW(search, &entry));
  DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    error = describeError(ended);
    return false;
  }
  return true;
}

bool namesFolder(const SystemPath& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(openingPathW(path.text()).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vask::platform
