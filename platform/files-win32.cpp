// Files on Windows once open: reading, writing, cutting, copying, the lock,
// closing, and the private scratch file. How a file is opened is in
// open_for_editing-win32.cpp.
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

bool removeFile(const SystemPath& path) {
  if (DeleteFileW(openingPathW(path.text()).c_str()) == 0) return noting(false);
  return true;
}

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

void removeScratchFilesLeftBehind() {
  wchar_t folder[MAX_PATH + 2];
  DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) return;
  std::string base = narrow(std::wstring_view(folder, length));
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(openingPathW(base + ".vask-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // A scratch file kept for the new content it holds is read-only.
    constexpr DWORD kPassedOver = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((found.dwFileAttributes & kPassedOver) != 0) continue;
    // Shared with nobody, the open succeeds only where no running vask holds
    // the file, and its close removes it.
    HANDLE file = CreateFileW(openingPathW(base + narrow(found.cFileName)).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool markScratchFileKept(const OpenFile& file) {
  FILE_BASIC_INFO info{};  // times of zero are left as they are
  info.FileAttributes = FILE_ATTRIBUTE_READONLY;
  return SetFileInformationByHandle(handleOf(file), FileBasicInfo, &info, sizeof info) != 0;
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
