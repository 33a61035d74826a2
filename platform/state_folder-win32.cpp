/*
 * Windows side of the state folder: finds %LOCALAPPDATA%\vask, makes it when asked, refuses
 * anything there but a real folder, and holds it open. Files here are reached by path, so
 * openStateFolder keeps the folder's wide path in folderPath. The calls that create, open, lock,
 * list and remove records build their paths from folderPath, not from the OpenFile they are given,
 * so openStateFolder must succeed before any of them is called.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_access-win32.h"
#include "platform/raw_files.h"
#include "platform/raw_state_folder.h"
#include "platform/state_folder.h"
#include "platform/system_path-win32.h"
#include "platform/text-win32.h"

namespace vask::platform {
namespace {

// Windows reaches a file by its path, not from an open folder: the folder is
// held open (so it cannot be renamed or removed while vask runs) and its path
// is kept for the names in it.
std::wstring folderPath;

// A UTF-8 name becomes folderPath, a backslash and its wide form; for example, "lock" gives
// ...\vask\lock.
std::wstring inStateFolder(const std::string& name) { return folderPath + L"\\" + widen(name); }

// A missing path gives INVALID_FILE_ATTRIBUTES, so one test refuses missing paths, plain files and
// reparse points alike.
bool isLinkOrNotFolder(DWORD attributes) {
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// %LOCALAPPDATA% is the user's own: its permissions already keep other users
// out, so only a planted link (a reparse point) is looked for.
StateFolder openStateFolder(bool makeIfMissing) {
  StateFolder state;
  wchar_t base[32768];
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, 32768);
  // The call gives 0 when the variable is unset, and the size needed rather than a length copied
  // when the buffer is too small; both are refused.
  if (length == 0 || length >= 32768) {
    state.shown = "%LOCALAPPDATA%\\vask";
    state.error = "LOCALAPPDATA names no folder";
    return state;
  }
  std::wstring path(base, length);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  path += L"\\vask";
  state.shown = narrow(path);
  if (!makeIfMissing && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Taken now: the next GetFileAttributesW call replaces the last error.
    DWORD error = GetLastError();
    // Missing as no run made it only where a run would make it: a
    // %LOCALAPPDATA% on a drive that is not there holds records out of reach.
    const std::wstring above(base, length);
    const DWORD aboveAttributes = GetFileAttributesW(above.c_str());
    state.missing = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
                    aboveAttributes != INVALID_FILE_ATTRIBUTES && (aboveAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    state.error = describeError(error);
    return state;
  }
  // Without makeIfMissing this runs only when the path was found above, and its
  // ERROR_ALREADY_EXISTS is accepted; only the vask folder itself is made, never those above it.
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    state.error = describeError(GetLastError());
    return state;
  }
  // An existing name passes the step above whatever it is, so a file or reparse point in its place
  // is refused here.
  if (isLinkOrNotFolder(GetFileAttributesW(path.c_str()))) {
    state.error = "it is a symbolic link or not a folder";
    return state;
  }
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all, and FILE_FLAG_OPEN_REPARSE_POINT
  // opens a link itself; the sharing leaves out delete, so the folder stays in place while held.
  HANDLE folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    state.error = describeError(GetLastError());
    return state;
  }
  state.folder = FileAccess::adopt(folder);
  // Set only on success: every later path is built from it.
  folderPath = path;
  return state;
}

RecordCreation createRecordFile(const OpenFile&, const std::string& name) {
  RecordCreation creation;
  // CREATE_NEW fails when the name exists, so an existing record is never taken over; the sharing
  // lets other runs open it.
  HANDLE handle = CreateFileW(inStateFolder(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    creation.error = describeError(GetLastError());
    return creation;
  }
  OpenFile file = FileAccess::adopt(handle);
  // The error is read before the handle is replaced and the new file deleted, so neither call can
  // overwrite it.
  if (tryLockExclusive(file) != LockAttempt::Locked) {
    creation.error = describeError(GetLastError());
    file = OpenFile();
    DeleteFileW(inStateFolder(name).c_str());
    return creation;
  }
  creation.file = std::move(file);
  return creation;
}

RecordOpening openRecordFile(const OpenFile&, const std::string& name) {
  RecordOpening opening;
  // A link is opened itself, not followed, and the attribute test below refuses it.
  HANDLE handle = CreateFileW(inStateFolder(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    opening.error = describeError(GetLastError());
    return opening;
  }
  OpenFile file = FileAccess::adopt(handle);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    opening.error = describeError(GetLastError());
    return opening;
  }
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    opening.error = "it is not a plain file";
    return opening;
  }
  // A lock held elsewhere is no error: the file is returned open, and lock tells the caller
  // another run holds it.
  opening.lock = tryLockExclusive(file);
  if (opening.lock == LockAttempt::Failed) opening.error = describeError(GetLastError());
  opening.file = std::move(file);
  return opening;
}

RecordCreation openRecordsLockFile(const OpenFile&) {
  RecordCreation opening;
  HANDLE handle = CreateFileW(inStateFolder("lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    opening.error = describeError(GetLastError());
    return opening;
  }
  OpenFile file = FileAccess::adopt(handle);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    opening.error = describeError(GetLastError());
    return opening;
  }
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    opening.error = "its lock is not a plain file";
    return opening;
  }
  opening.file = std::move(file);
  return opening;
}

std::vector<std::string> namesInStateFolder(const OpenFile&) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((folderPath + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Leaves out . and .. and every other name that starts with a dot.
    if (entry.cFileName[0] != L'.') names.push_back(narrow(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

bool removeRecordFile(const OpenFile&, const std::string& name) {
  return DeleteFileW(inStateFolder(name).c_str()) != 0;
}

}  // namespace vask::platform
