// The opens of files.h on Windows: a file for reading, for editing, the
// check's look at a file before the first edit, a found file by its full
// path, and the output that keeps nothing. Reading, writing and the rest are
// in files-win32.cpp.
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/file_access-win32.h"
#include "platform/files.h"
#include "platform/raw_files.h"
#include "platform/system_path-win32.h"
#include "platform/system_path.h"
#include "platform/text-win32.h"

namespace vask::platform {
namespace {

HANDLE handleOf(const OpenFile& file) { return FileAccess::handle(file); }

// Why the last openRegularFile failed, in words and as the system's code.
std::string openFailure;
DWORD openFailureCode = 0;

// Others may go on reading a file while it is edited, and may open it for
// writing as on POSIX, so that a second vask can open the file and then wait
// for the lock instead of being refused it; nobody may delete it meanwhile. A
// file marked read-only, or held open by a program that shares it with
// nobody, cannot be opened: the caller reports that.
OpenFile openRegularFile(const SystemPath& path, DWORD access, DWORD disposition) {
  std::wstring wide = openingPathW(path.text());
  HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    openFailureCode = error;
    // A folder cannot be opened this way at all.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    openFailure = folder ? kNotRegularFile : describeError(error);
    return OpenFile();
  }
  OpenFile file = FileAccess::adopt(handle);
  // Devices (CON, NUL, COM1) can be opened, and are refused as on POSIX.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    openFailureCode = ERROR_ACCESS_DENIED;
    openFailure = kNotRegularFile;
    return OpenFile();
  }
  // The system refuses to write a read-only file; asked again here so that
  // the rule holds where it does not (an administrator under Wine).
  BY_HANDLE_FILE_INFORMATION information{};
  if (file.isOpen() && (access & GENERIC_WRITE) != 0 &&
      (!GetFileInformationByHandle(handle, &information) ||
       (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)) {
    openFailureCode = ERROR_ACCESS_DENIED;
    openFailure = describeError(ERROR_ACCESS_DENIED);
    return OpenFile();
  }
  return file;
}

}  // namespace

OpenFile openForReading(const SystemPath& path) { return openRegularFile(path, GENERIC_READ, OPEN_EXISTING); }

namespace {

EditTarget failed(std::string reason) {
  EditTarget target;
  target.reason = std::move(reason);
  return target;
}

// The 128-bit file id: ReFS (and so a Dev Drive) does not keep the 64-bit
// file index unique. The index only where the file system refuses the call.
FileIdentity identityOf(const OpenFile& file, const BY_HANDLE_FILE_INFORMATION& information) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handleOf(file), FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0, high = 0;
    static_assert(sizeof id.FileId.Identifier == sizeof low + sizeof high);
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
    return {id.VolumeSerialNumber, low, high};
  }
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow, 0};
}

}  // namespace

LookedAtFile openToLookAt(const SystemPath& path) {
  LookedAtFile looked;
  looked.file = openRegularFile(path, GENERIC_READ, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!looked.file.isOpen()) {
    looked.missing = openFailureCode == ERROR_FILE_NOT_FOUND || openFailureCode == ERROR_PATH_NOT_FOUND;
    looked.reason = openFailure;
    return looked;
  }
  if (!GetFileInformationByHandle(handleOf(looked.file), &information)) {
    looked.reason = describeError(GetLastError());
    looked.file = OpenFile();
    return looked;
  }
  looked.identity = identityOf(looked.file, information);
  looked.length = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return looked;
}

// Symbolic links on Windows are made only by administrators (or in developer
// mode), so a link is followed like the file it leads to.
EditTarget openForEditing(const SystemPath& path, Missing missing) {
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  if (missing == Missing::Create) {
    // Exclusively, so that the caller knows the file is its own.
    OpenFile file = openRegularFile(path, kReadWrite, CREATE_NEW);
    if (file.isOpen()) {
      EditTarget target;
      target.outcome = EditOpen::Opened;
      target.lock = tryLockExclusive(file);
      // The same call as every later look at it, so that it is recognised.
      BY_HANDLE_FILE_INFORMATION information{};
      if (GetFileInformationByHandle(handleOf(file), &information)) target.identity = identityOf(file, information);
      target.file = std::move(file);
      target.created = true;
      return target;
    }
    if (openFailureCode != ERROR_FILE_EXISTS && openFailureCode != ERROR_ALREADY_EXISTS) return failed(openFailure);
  }
  OpenFile file = openRegularFile(path, kReadWrite, OPEN_EXISTING);
  if (!file.isOpen()) {
    EditTarget target = failed(openFailure);
    target.missing = openFailureCode == ERROR_FILE_NOT_FOUND || openFailureCode == ERROR_PATH_NOT_FOUND;
    return target;
  }
  LockAttempt lock = tryLockExclusive(file);
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandle(handleOf(file), &information) ||
      !GetFileInformationByHandleEx(handleOf(file), FileStandardInfo, &standard, sizeof standard))
    return failed(describeError(GetLastError()));
  EditTarget target;
  target.outcome = EditOpen::Opened;
  target.lock = lock;
  target.extent.length = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  target.extent.room = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  target.file = std::move(file);
  target.identity = identityOf(target.file, information);
  return target;
}

// Opened and closed again: only an open tells a file that another program
// holds open without sharing it.
EditTarget checkForEditing(const SystemPath& path, bool) {
  EditTarget target = openForEditing(path);
  if (target.outcome == EditOpen::Opened) noteStart(target, target.file);
  target.file = OpenFile();
  return target;
}

// A search holds no folder open here: files are reached by their full paths,
// the folder's as the search made it (under the \\?\ prefix) and the name
// exactly as listed.
EditTarget openForEditingIn(const OpenFile&, const SystemPath& folderPath, const std::string& name) {
  return openForEditing(inFolder(folderPath, name));
}

EditTarget checkForEditingIn(const OpenFile&, const SystemPath& folderPath, const std::string& name, bool mayBeLink,
                             bool) {
  return checkForEditing(inFolder(folderPath, name), mayBeLink);
}

EditTarget openCheckedForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name,
                                   OpenFile) {
  return openForEditingIn(folder, folderPath, name);
}

// The open takes the lock here, and a file kept open would stay locked from
// the check to its turn: none is kept.
std::size_t filesTheCheckMayKeepOpen() { return 0; }

OpenFile openDiscardingOutput() {
  HANDLE handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? OpenFile() : FileAccess::adopt(handle);
}

}  // namespace vask::platform
