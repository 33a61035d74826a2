// Files on POSIX once open: reading, writing, cutting, copying, the lock,
// closing, and the private scratch file. How a file is opened is in
// open_for_editing-posix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/file_access-posix.h"
#include "platform/files.h"
#include "platform/long_path-posix.h"
#include "platform/raw_files.h"
#include "platform/system_path.h"

namespace vask::platform {

void OpenFile::closeQuietly(std::intptr_t native) { ::close(static_cast<int>(native)); }

namespace {

int descriptorOf(const OpenFile& file) { return FileAccess::descriptor(file); }

// The error of the last failure, for lastFailure.
int lastError = 0;

// Notes errno as the last failure's; gives what the failing call returns.
template <typename Result>
Result noting(Result result, int error = errno) {
  lastError = error;
  return result;
}

}  // namespace

LockAttempt tryLockExclusive(const OpenFile& file) {
  for (;;) {
    if (flock(descriptorOf(file), LOCK_EX | LOCK_NB) == 0) return LockAttempt::Locked;
    if (errno == EWOULDBLOCK) return LockAttempt::HeldElsewhere;
    if (errno != EINTR) return noting(LockAttempt::Failed);
  }
}

bool closeFile(OpenFile& file) {
  int descriptor = FileAccess::release(file);
  if (descriptor < 0) return true;
  // After EINTR the descriptor is gone all the same and the data is in the
  // page cache; only a reported error is a failure.
  return close(descriptor) == 0 || errno == EINTR || noting(false);
}

OpenFile duplicate(const OpenFile& file) { return FileAccess::adopt(fcntl(descriptorOf(file), F_DUPFD_CLOEXEC, 0)); }

bool removeFile(const SystemPath& path) {
  ReachedName reached = reachName(path);
  if (reached.error != 0) return noting(false, reached.error);
  // A path that fits in one call is removed as it always was.
  if ((reached.folder.isOpen() ? unlinkat(reached.at, reached.name, 0) : unlink(reached.name)) != 0)
    return noting(false);
  return true;
}

namespace {

constexpr char kScratchPrefix[] = ".vask-";
// A scratch file kept for the new content it holds (markScratchFileKept) is
// made read-only, which tells it from one a vask killed left.
constexpr mode_t kKeptMode = S_IRUSR;

const char* scratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Naming { Same, Other, Unknown };

// Whether the name in folder still leads to the open file.
Naming namingOf(int folder, const char* name, int descriptor) {
  struct stat named {
  }, held{};
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Naming::Other : Naming::Unknown;
  if (fstat(descriptor, &held) != 0) return Naming::Unknown;
  return sameFile(named, held) ? Naming::Same : Naming::Other;
}

// Whether a scratch file just created is this vask's to keep: locked, and
// not taken meanwhile by another vask's start that found its lock free. A
// file system without locks, or a look that fails, keeps it as it is.
bool heldAsOwn(const char* name, int descriptor) {
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  return namingOf(AT_FDCWD, name, descriptor) != Naming::Other;
}

}  // namespace

ScratchCreation createPrivateScratchFile() {
  ScratchCreation creation;
  const char* folder = scratchFolder();
  creation.folder = folder;
  for (int attempt = 0;; ++attempt) {
    std::string name = folder;
    if (name.back() != '/') name += '/';
    name += kScratchPrefix;
    name += "XXXXXX";
    // mkstemp creates the file exclusively, with mode 0600.
    int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
      creation.error = std::strerror(errno);
      return creation;
    }
    // Held under its lock while this vask runs: a start of another vask
    // removes only a scratch file whose lock nobody holds. One that such a
    // start took between its creation and this lock is made again.
    if (heldAsOwn(name.c_str(), descriptor) || attempt == 16) {
      creation.file = FileAccess::adopt(descriptor);
      creation.path = givenBySystem(std::move(name));  // no allocation once the file exists
      return creation;
    }
    close(descriptor);
  }
}

void removeScratchFilesLeftBehind() {
  int folder = open(scratchFolder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return;
  }
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(listing)) {
    if (!std::string_view(entry->d_name).starts_with(kScratchPrefix)) continue;
    int file = openat(dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status {};
    // The user's own, not kept, and held by no running vask.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == user &&
        (status.st_mode & 0777) != kKeptMode && flock(file, LOCK_EX | LOCK_NB) == 0 &&
        namingOf(dirfd(listing), entry->d_name, file) == Naming::Same)
      unlinkat(dirfd(listing), entry->d_name, 0);
    close(file);
  }
  closedir(listing);
}

bool markScratchFileKept(const OpenFile& file) { return fchmod(descriptorOf(file), kKeptMode) == 0; }

std::int64_t readAt(const OpenFile& file, char* buffer, std::size_t capacity, std::uint64_t offset) {
  for (;;) {
    ssize_t got = pread(descriptorOf(file), buffer, capacity, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return noting<std::int64_t>(-1);
  }
}

bool writeAllAt(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t offset) {
  constexpr std::size_t kBatch = IOV_MAX;
  iovec vectors[kBatch];
  std::size_t next = 0;
  std::size_t skipInFirst = 0;  // bytes of pieces[next] already written
  for (;;) {
    while (next < pieces.size() && pieces[next].size() == skipInFirst) {
      ++next;
      skipInFirst = 0;
    }
    if (next == pieces.size()) return true;
    std::size_t count = 0;
    for (std::size_t i = next; i < pieces.size() && count < kBatch; ++i) {
      std::size_t skip = i == next ? skipInFirst : 0;
      vectors[count].iov_base = const_cast<char*>(pieces[i].data() + skip);
      vectors[count].iov_len = pieces[i].size() - skip;
      ++count;
    }
    ssize_t written = pwritev(descriptorOf(file), vectors, static_cast<int>(count), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return noting(false);
    }
    if (written == 0) return noting(false, EIO);
    offset += static_cast<std::uint64_t>(written);
    std::size_t left = static_cast<std::size_t>(written);
    while (next < pieces.size() && left >= pieces[next].size() - skipInFirst) {
      left -= pieces[next].size() - skipInFirst;
      skipInFirst = 0;
      ++next;
    }
    skipInFirst += left;
  }
}

// With O_APPEND every write goes to the end of the file as it is at that
// moment; on Linux that holds for pwritev too, whose offset is then ignored.
bool appendAll(const OpenFile& file, std::span<const std::string_view> pieces, std::uint64_t& startedAt) {
  int descriptor = descriptorOf(file);
  int flags = fcntl(descriptor, F_GETFL);
  struct stat status {};
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_APPEND) != 0 || fstat(descriptor, &status) != 0)
    return noting(false);
  startedAt = static_cast<std::uint64_t>(status.st_size);
  return writeAllAt(file, pieces, startedAt);
}

bool truncateTo(const OpenFile& file, std::uint64_t length) {
  for (;;) {
    if (ftruncate(descriptorOf(file), static_cast<off_t>(length)) == 0) return true;
    if (errno != EINTR) return noting(false);
  }
}

std::optional<CopyOutcome> copyInKernel(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to,
                                        std::uint64_t toOffset, std::uint64_t length, std::uint64_t& copied) {
  while (copied < length) {
    loff_t source = static_cast<loff_t>(fromOffset + copied);
    loff_t destination = static_cast<loff_t>(toOffset + copied);
    ssize_t done = copy_file_range(descriptorOf(from), &source, descriptorOf(to), &destination,
                                   static_cast<std::size_t>(length - copied), 0);
    if (done > 0) {
      copied += static_cast<std::uint64_t>(done);
      continue;
    }
    if (done == 0) return CopyOutcome::EndOfSource;
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO) return noting(CopyOutcome::WriteFailed);
    return std::nullopt;
  }
  return CopyOutcome::Done;
}

std::int64_t sizeOf(const OpenFile& file) {
  struct stat status {};
  if (fstat(descriptorOf(file), &status) != 0) return noting<std::int64_t>(-1);
  return status.st_size;
}

FailureCause lastFailure() {
  return {std::strerror(lastError), lastError == ENOSPC || lastError == EDQUOT || lastError == EFBIG};
}

}  // namespace vask::platform
