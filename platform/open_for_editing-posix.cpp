// The opens of files.h on POSIX: a file for reading, for editing (a
// symbolic link judged by its owner), the check's look at a file before the
// first edit, a found file from its open folder, and the output that keeps
// nothing. Reading, writing and the rest are in files-posix.cpp.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_access-posix.h"
#include "platform/files.h"
#include "platform/long_path-posix.h"
#include "platform/raw_files.h"
#include "platform/system_path.h"

namespace vask::platform {
namespace {

int descriptorOf(const OpenFile& file) { return FileAccess::descriptor(file); }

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

// A folder on the path's way could not be opened (long_path-posix.h).
EditTarget notReached(const ReachedName& reached) {
  EditTarget target = failedToOpen(reached.error);
  if (reached.foreignLink) target.reason = kForeignFolderLink;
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
  if (!S_ISREG(targetBefore.st_mode)) return failed(kNotRegularFile);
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
  if (!S_ISREG(openedStatus.st_mode)) return failed(kNotRegularFile);
  if (!linkMayBeFollowed(linkBefore, openedStatus)) {
    EditTarget target = failed(kForeignLink);
    target.outcome = EditOpen::ForeignLink;
    return target;
  }
  return opened(std::move(file), lock, openedStatus);
}

}  // namespace

OpenFile openForReading(const SystemPath& path) { return openRegularFile(path, O_RDONLY); }

LookedAtFile openToLookAt(const SystemPath& path) {
  LookedAtFile looked;
  ReachedName reached = reachName(path);
  if (reached.error != 0) {
    looked.missing = reached.error == ENOENT;
    looked.reason = reached.foreignLink ? kForeignFolderLink : std::strerror(reached.error);
    return looked;
  }
  looked.file = FileAccess::adopt(openRetrying(reached.at, reached.name, O_RDONLY | O_NONBLOCK));
  struct stat status {};
  if (!looked.file.isOpen() || fstat(descriptorOf(looked.file), &status) != 0) {
    looked.missing = errno == ENOENT;
    looked.reason = std::strerror(errno);
    looked.file = OpenFile();
    return looked;
  }
  if (!S_ISREG(status.st_mode)) {
    looked.reason = kNotRegularFile;
    looked.file = OpenFile();
    return looked;
  }
  looked.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  looked.length = static_cast<std::uint64_t>(status.st_size);
  return looked;
}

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
  if (!S_ISREG(status.st_mode)) return failed(kNotRegularFile);
  return opened(std::move(file), lock, status);
}

}  // namespace

EditTarget openForEditing(const SystemPath& path, Missing missing) {
  ReachedName reached = reachName(path);
  if (reached.error != 0) return notReached(reached);
  return openForEditingAt(reached.at, reached.name, missing);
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
  if (!S_ISREG(status.st_mode)) return failed(kNotRegularFile);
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
  if (reached.error != 0) return notReached(reached);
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

OpenFile openDiscardingOutput() { return FileAccess::adopt(openRetrying(AT_FDCWD, "/dev/null", O_WRONLY | O_CLOEXEC)); }

}  // namespace vask::platform
