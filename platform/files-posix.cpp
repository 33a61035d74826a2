#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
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

// Every name below is taken from the folder at (AT_FDCWD: the current folder,
// which a full path ignores).
int openRetrying(int at, const char* name, int flags) {
  for (;;) {
    int descriptor = openat(at, name, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

bool isRegularFile(const OpenFile& file) {
  struct stat status {};
  return fstat(descriptorOf(file), &status) == 0 && S_ISREG(status.st_mode);
}

// Non-blocking so that a FIFO cannot hang the open; anything but a regular
// file is refused. On a regular file the flag changes nothing, so it stays.
OpenFile openRegularFile(const SystemPath& path, int flags) {
  ReachedName reached = reachName(path);
  if (reached.error != 0) return OpenFile();
  OpenFile file = FileAccess::adopt(openRetrying(reached.at, reached.name, flags | O_NONBLOCK));
  if (file.isOpen() && !isRegularFile(file)) return OpenFile();
  return file;
}

constexpr int kEditFlags = O_RDWR | O_NONBLOCK;

EditTarget failed(std::string reason) {
  EditTarget target;
  target.reason = std::move(reason);
  return target;
}

// A non-blocking open of a leased file fails with EWOULDBLOCK, and the
// system asks the holder to let go.
EditTarget failedToOpen(int error) {
  EditTarget target = failed(std::strerror(error));
  if (error == EWOULDBLOCK) target.outcome = EditOpen::HeldElsewhere;
  target.missing = error == ENOENT;
  return target;
}

EditTarget opened(OpenFile file, LockAttempt lock, const struct stat& status) {
  EditTarget target;
  target.outcome = EditOpen::Opened;
  target.file = std::move(file);
  target.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  target.lock = lock;
  target.extent.length = static_cast<std::uint64_t>(status.st_size);
  target.extent.room = static_cast<std::uint64_t>(status.st_blocks) * 512;
  return target;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool linkMayBeFollowed(const struct stat& link, const struct stat& target) {
  return link.st_uid == geteuid() || link.st_uid == target.st_uid;
}

constexpr const char* kForeignLink =
    "it is a symbolic link owned by neither you nor the owner of the file it points to";
constexpr const char* kChanged = "it changed while it was being opened";

// The name is a symbolic link. Its owner is judged before the open (so a
// foreign target is not even opened) and again against the file the
// descriptor really holds; the link must be the same link, leading to the
// same file, after the open as before it.
EditTarget openThroughLink(int at, const char* name) {
  struct stat linkBefore {
  }, targetBefore{};
  if (fstatat(at, name, &linkBefore, AT_SYMLINK_NOFOLLOW) != 0 || fstatat(at, name, &targetBefore, 0) != 0)
    return failedToOpen(errno);
  if (!S_ISLNK(linkBefore.st_mode)) return failed(kChanged);
  if (!S_ISREG(targetBefore.st_mode)) return failed("it is not a regular file");
  if (!linkMayBeFollowed(linkBefore, targetBefore)) {
    EditTarget target = failed(kForeignLink);
    target.outcome = EditOpen::ForeignLink;
    return target;
  }

  OpenFile file = FileAccess::adopt(openRetrying(at, name, kEditFlags));
  if (!file.isOpen()) return failedToOpen(errno);
  LockAttempt lock = tryLockExclusive(file);
  struct stat openedStatus {
  }, linkAfter{}, targetAfter{};
  if (fstat(descriptorOf(file), &openedStatus) != 0 || fstatat(at, name, &linkAfter, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstatat(at, name, &targetAfter, 0) != 0)
    return failed(std::strerror(errno));
  if (!sameFile(linkBefore, linkAfter) || linkAfter.st_uid != linkBefore.st_uid ||
      !sameFile(openedStatus, targetAfter) || !sameFile(openedStatus, targetBefore))
    return failed(kChanged);
  if (!S_ISREG(openedStatus.st_mode)) return failed("it is not a regular file");
  if (!linkMayBeFollowed(linkBefore, openedStatus)) {
    EditTarget target = failed(kForeignLink);
    target.outcome = EditOpen::ForeignLink;
    return target;
  }
  return opened(std::move(file), lock, openedStatus);
}

}  // namespace

OpenFile openForReading(const SystemPath& path) { return openRegularFile(path, O_RDONLY); }

namespace {

EditTarget openForEditingAt(int at, const char* name, Missing missing) {
  if (missing == Missing::Create) {
    // Exclusively, so that the caller knows the file is its own: what O_EXCL
    // creates is a new regular file, never the target of a link.
    OpenFile file = FileAccess::adopt(openRetrying(at, name, kEditFlags | O_CREAT | O_EXCL));
    if (file.isOpen()) {
      EditTarget target;
      target.outcome = EditOpen::Opened;
      target.lock = tryLockExclusive(file);
      struct stat status {};
      if (fstat(descriptorOf(file), &status) != 0) {
        unlinkat(at, name, 0);
        return failed(std::strerror(errno));
      }
      target.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
      target.file = std::move(file);
      target.created = true;
      return target;
    }
    if (errno != EEXIST) return failedToOpen(errno);
  }
  // O_NOFOLLOW: a name that is no link is opened at once; a link is refused
  // with ELOOP and then judged by its owner. A link is never made to create
  // the file it points to.
  OpenFile file = FileAccess::adopt(openRetrying(at, name, kEditFlags | O_NOFOLLOW));
  if (!file.isOpen()) return errno == ELOOP ? openThroughLink(at, name) : failedToOpen(errno);
  LockAttempt lock = tryLockExclusive(file);
  struct stat status {};
  if (fstat(descriptorOf(file), &status) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return failed("it is not a regular file");
  return opened(std::move(file), lock, status);
}

}  // namespace

EditTarget openForEditing(const SystemPath& path, Missing missing) {
  ReachedName reached = reachName(path);
  if (reached.error != 0) return failedToOpen(reached.error);
  return openForEditingAt(reached.at, reached.name, missing);
}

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
  return reached.error == 0 && unlinkat(reached.at, reached.name, 0) == 0;
}

namespace {

// Opened for reading and writing, as the edit opens it: only an open finds
// what permissions do not tell, such as an append-only file, a running
// program, a device mounted over the name, a rule judged at open time or a
// lease. No lock is taken; only the first bytes are read. A name that is no
// link (as the listing said, or as O_NOFOLLOW finds) may be kept open for
// its turn; a link is judged as the edit judges it, and closed.
EditTarget checkForEditingAt(int at, const char* name, bool keepOpen) {
  OpenFile file = FileAccess::adopt(openRetrying(at, name, kEditFlags | O_NOFOLLOW));
  if (!file.isOpen()) {
    if (errno != ELOOP) return failedToOpen(errno);
    EditTarget target = openThroughLink(at, name);
    if (target.outcome == EditOpen::Opened) noteStart(target, target.file);
    target.file = OpenFile();
    return target;
  }
  struct stat status {};
  if (fstat(descriptorOf(file), &status) != 0) return failed(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return failed("it is not a regular file");
  EditTarget target;
  target.outcome = EditOpen::Opened;
  target.extent.length = static_cast<std::uint64_t>(status.st_size);
  noteStart(target, file);
  if (keepOpen) target.file = std::move(file);
  return target;
}

// The lock, then one look at the file, as openForEditingAt does after its
// open: when Locked, the extent is what no other program can change.
EditTarget takeUp(OpenFile file) {
  LockAttempt lock = tryLockExclusive(file);
  struct stat status {};
  if (fstat(descriptorOf(file), &status) != 0) return failed(std::strerror(errno));
  return opened(std::move(file), lock, status);
}

}  // namespace

EditTarget checkForEditing(const SystemPath& path, bool) {
  ReachedName reached = reachName(path);
  if (reached.error != 0) return failedToOpen(reached.error);
  return checkForEditingAt(reached.at, reached.name, false);
}

EditTarget openForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name) {
  if (!folder.isOpen()) return openForEditing(inFolder(folderPath, name));
  return openForEditingAt(descriptorOf(folder), name.c_str(), Missing::Fail);
}

EditTarget checkForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name, bool,
                             bool keepOpen) {
  if (!folder.isOpen()) return checkForEditingAt(AT_FDCWD, inFolder(folderPath, name).text().c_str(), keepOpen);
  return checkForEditingAt(descriptorOf(folder), name.c_str(), keepOpen);
}

// The kept file is the one to edit only while its name still leads to it: a
// file replaced or renamed since the check is opened afresh by its name.
EditTarget openCheckedForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name,
                                   OpenFile checked) {
  if (checked.isOpen()) {
    struct stat named {
    }, held{};
    int found = folder.isOpen()
                    ? fstatat(descriptorOf(folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW)
                    : fstatat(AT_FDCWD, inFolder(folderPath, name).text().c_str(), &named, AT_SYMLINK_NOFOLLOW);
    if (found == 0) {
      EditTarget target = takeUp(std::move(checked));
      if (target.outcome != EditOpen::Opened) return target;
      held.st_dev = static_cast<dev_t>(target.identity.device);
      held.st_ino = static_cast<ino_t>(target.identity.inode);
      if (sameFile(named, held)) return target;
    }
  }
  return openForEditingIn(folder, folderPath, name);
}

// Raised within the hard limit to what the check keeps at most, so that the
// usual soft limit of 1,024 does not make most of a large folder be opened
// twice.
std::size_t filesTheCheckMayKeepOpen() {
  constexpr rlim_t kMostKept = 16384;
  constexpr rlim_t kForEverythingElse = 64;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  rlim_t wanted = kMostKept + kForEverythingElse;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised{std::min(wanted, limit.rlim_max), limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  rlim_t usable = limit.rlim_cur == RLIM_INFINITY ? wanted : limit.rlim_cur;
  return usable <= kForEverythingElse ? 0 : static_cast<std::size_t>(std::min(usable - kForEverythingElse, kMostKept));
}

ScratchCreation createPrivateScratchFile() {
  ScratchCreation creation;
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  creation.folder = folder;
  std::string name = folder;
  if (name.back() != '/') name += '/';
  name += ".vask-XXXXXX";
  // mkstemp creates the file exclusively, with mode 0600.
  int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    creation.error = std::strerror(errno);
    return creation;
  }
  creation.file = FileAccess::adopt(descriptor);
  creation.path = givenBySystem(std::move(name));  // no allocation once the file exists
  return creation;
}

OpenFile openDiscardingOutput() { return FileAccess::adopt(openRetrying(AT_FDCWD, "/dev/null", O_WRONLY | O_CLOEXEC)); }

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
