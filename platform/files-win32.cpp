#include <windows.h>
// Needs the types windows.h defines, so it comes after it.
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_access-win32.h"
#include "platform/files.h"
#include "platform/raw_files.h"
#include "platform/system_path-win32.h"
#include "platform/system_path.h"
#include "platform/text-win32.h"

namespace vask::platform {

void OpenFile::closeQuietly(std::intptr_t native) { CloseHandle(reinterpret_cast<HANDLE>(native)); }

namespace {

HANDLE handleOf(const OpenFile& file) { return FileAccess::handle(file); }

// The error of the last failure, for lastFailure.
DWORD lastError = 0;

// Notes GetLastError() as the last failure's; gives what the failing call
// returns.
template <typename Result>
Result noting(Result result, DWORD error = GetLastError()) {
  lastError = error;
  return result;
}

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
    openFailure = folder ? "it is not a regular file" : describeError(error);
    return OpenFile();
  }
  OpenFile file = FileAccess::adopt(handle);
  // Devices (CON, NUL, COM1) can be opened, and are refused as on POSIX.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    openFailureCode = ERROR_ACCESS_DENIED;
    openFailure = "it is not a regular file";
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

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

constexpr std::size_t kLargestTransfer = 1 << 30;

// The offset that WriteFile takes as the end of the file as it is at that
// moment, wherever another program has moved it.
constexpr std::uint64_t kEndOfFile = ~std::uint64_t{0};

bool writeWholeAt(HANDLE handle, const char* data, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    DWORD want = static_cast<DWORD>(std::min(length, kLargestTransfer));
    DWORD written = 0;
    OVERLAPPED position = at(offset);
    if (offset == kEndOfFile) position.Offset = position.OffsetHigh = 0xFFFFFFFFu;
    if (!WriteFile(handle, data, want, &written, &position)) return noting(false);
    if (written == 0) return noting(false, ERROR_WRITE_FAULT);
    data += written;
    length -= written;
    if (offset != kEndOfFile) offset += written;
  }
  return true;
}

std::string randomHex(std::size_t bytes) {
  unsigned char random[16] = {};
  bytes = std::min(bytes, sizeof random);
  if (BCryptGenRandom(nullptr, random, static_cast<ULONG>(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return {};
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i) {
    hex += kDigits[random[i] >> 4];
    hex += kDigits[random[i] & 15];
  }
  return hex;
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

// Windows locks are mandatory: a lock on the content would stop others from
// reading it. So the lock is on one byte far beyond any content, which only
// other lockers see: a second vask waits for it, as for a POSIX lock.
LockAttempt tryLockExclusive(const OpenFile& file) {
  OVERLAPPED farBeyond{};
  farBeyond.Offset = MAXDWORD - 1;
  farBeyond.OffsetHigh = MAXDWORD >> 1;
  if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &farBeyond))
    return LockAttempt::Locked;
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::HeldElsewhere : noting(LockAttempt::Failed);
}

bool closeFile(OpenFile& file) {
  if (!file.isOpen()) return true;
  HANDLE handle = handleOf(file);
  FileAccess::forget(file);
  return CloseHandle(handle) != 0 || noting(false);
}

OpenFile duplicate(const OpenFile& file) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), handleOf(file), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return OpenFile();
  return FileAccess::adopt(copy);
}

bool removeFile(const SystemPath& path) { return DeleteFileW(openingPathW(path.text()).c_str()) != 0; }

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

// In the folder GetTempPath names (TMP, TEMP, or the user's own), created only
// if no file of that name exists, open to nobody else. Neither hidden nor
// temporary: after a kill it may hold the only complete copy of a file's new
// content, which must then be on the disk and easy to find (the search skips
// it by its name). Deleting it while it is open is
// allowed, so the process can remove it at its end without closing it first.
ScratchCreation createPrivateScratchFile() {
  ScratchCreation creation;
  wchar_t folder[MAX_PATH + 2];
  DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) {
    creation.folder = "the temporary folder";
    creation.error = describeError(GetLastError());
    return creation;
  }
  std::string base = narrow(std::wstring_view(folder, length));
  creation.folder = base;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string random = randomHex(6);
    if (random.empty()) {
      creation.error = "no random name could be made";
      return creation;
    }
    std::string name = base + ".vask-" + random;
    HANDLE handle = CreateFileW(openingPathW(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      creation.file = FileAccess::adopt(handle);
      creation.path = givenBySystem(std::move(name));  // no allocation once the file exists
      return creation;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      creation.error = describeError(error);
      return creation;
    }
  }
  creation.error = describeError(ERROR_FILE_EXISTS);
  return creation;
}

OpenFile openDiscardingOutput() {
  HANDLE handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? OpenFile() : FileAccess::adopt(handle);
}

std::int64_t readAt(const OpenFile& file, char* buffer, std::size_t capacity, std::uint64_t offset) {
  DWORD want = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
  DWORD got = 0;
  OVERLAPPED position = at(offset);
  if (ReadFile(handleOf(file), buffer, want, &got, &position)) return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : noting<std::int64_t>(-1);
}

// The system has no gathered write at an offset for ordinary handles, so
// small pieces are gathered here and written in large blocks.
namespace {

// offset: kEndOfFile for each block at the end of the file as it then is.
bool writePieces(HANDLE handle, std::span<const std::string_view> pieces, std::uint64_t offset) {
  constexpr std::size_t kBlock = 1 << 20;
  static char block[kBlock];
  std::size_t filled = 0;
  auto advance = [&](std::size_t bytes) {
    if (offset != kEndOfFile) offset += bytes;
  };
  auto flush = [&] {
    bool written = writeWholeAt(handle, block, filled, offset);
    advance(filled);
    filled = 0;
    return written;
  };
  for (std::string_view piece : pieces) {
    if (piece.size() >= kBlock / 2) {
      if (filled > 0 && !flush()) return false;
      if (!writeWholeAt(handle, piece.data(), piece.size(), offset)) return false;
      advance(piece.size());
      continue;
    }
    if (filled + piece.size() > kBlock && !flush()) return false;
    std::memcpy(block + filled, piece.data(), piece.size());
    filled += piece.size();
  }
  return filled == 0 || flush();
}

}  // namespace

bool writeAllAt(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t offset) {
  return writePieces(handleOf(file), pieces, offset);
}

bool appendAll(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t& startedAt) {
  std::int64_t size = sizeOf(file);
  if (size < 0) return false;
  startedAt = static_cast<std::uint64_t>(size);
  return writePieces(handleOf(file), pieces, kEndOfFile);
}

bool truncateTo(const OpenFile& file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end) != 0 || noting(false);
}

// No call copies a range between two open handles at given offsets: the
// copy always goes through the buffer.
std::optional<CopyOutcome> copyInKernel(const OpenFile&, std::uint64_t, const OpenFile&, std::uint64_t, std::uint64_t,
                                        std::uint64_t&) {
  return std::nullopt;
}

std::int64_t sizeOf(const OpenFile& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(file), &size)) return noting<std::int64_t>(-1);
  return size.QuadPart;
}

FailureCause lastFailure() {
  return {describeError(lastError),
          lastError == ERROR_DISK_FULL || lastError == ERROR_HANDLE_DISK_FULL || lastError == ERROR_FILE_TOO_LARGE};
}

}  // namespace vask::platform
