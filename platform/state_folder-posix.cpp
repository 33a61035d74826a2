#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_access-posix.h"
#include "platform/raw_files.h"
#include "platform/raw_state_folder.h"
#include "platform/state_folder.h"

namespace vask::platform {
namespace {

int descriptorOf(const OpenFile& file) { return FileAccess::descriptor(file); }

// Others must neither own nor be able to write the folder that holds the
// record: they could put a record of their own in its place.
bool isPrivateFolder(int folder, std::string& error) {
  struct stat status {};
  if (fstat(folder, &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (status.st_uid != geteuid()) {
    error = "it belongs to another user";
    return false;
  }
  if ((status.st_mode & 022) != 0) {
    error = "other users may write in it";
    return false;
  }
  return true;
}

// Whether path names a folder that exists and belongs to another user.
bool isAnotherUsersFolder(const char* path) {
  struct stat status {};
  return fstatat(AT_FDCWD, path, &status, 0) == 0 && status.st_uid != geteuid();
}

// The running user's home. HOME may name another user's (sudo -E keeps the
// caller's): a folder made there would belong to this user, in a home that
// is not theirs, and would stand in its owner's way. The user's own home is
// then the one its password entry names. Empty when there is none.
std::string ownHome() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' && !isAnotherUsersFolder(home)) return home;
  const passwd* entry = getpwuid(geteuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return {};
}

}  // namespace

StateFolder openStateFolder(bool makeIfMissing) {
  StateFolder state;
  std::string base;
  // XDG_STATE_HOME, too, may be another user's, kept by sudo -E.
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/' && !isAnotherUsersFolder(xdg)) {
    base = xdg;
  } else {
    std::string home = ownHome();
    if (home.empty()) {
      state.shown = "$XDG_STATE_HOME/vask";
      state.error = "neither XDG_STATE_HOME, HOME nor the password entry names a folder of yours";
      return state;
    }
    base = home + "/.local/state";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  state.shown = base + "/vask";

  // O_NOFOLLOW: the vask folder itself may not be a link; the folders above
  // it may (a home on another disk is often reached through one). Missing
  // folders are made readable only by the user, as a user's folders of state
  // are, and only for a run that has something to record.
  const std::string& path = state.shown;
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int at = openat(AT_FDCWD, path.c_str(), flags);
  if (at < 0 && errno == ENOENT && makeIfMissing) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdirat(AT_FDCWD, path.substr(0, slash).c_str(), 0700);
    if (mkdirat(AT_FDCWD, path.c_str(), 0700) == 0 || errno == EEXIST) at = openat(AT_FDCWD, path.c_str(), flags);
  }
  if (at < 0) {
    state.missing = errno == ENOENT && !makeIfMissing;
    state.error = errno == ELOOP || errno == ENOTDIR ? "it is a symbolic link or not a folder" : std::strerror(errno);
    return state;
  }
  OpenFile folder = FileAccess::adopt(at);
  if (!isPrivateFolder(at, state.error)) return state;
  state.folder = std::move(folder);
  return state;
}

RecordCreation createRecordFile(const OpenFile& folder, const std::string& name) {
  RecordCreation creation;
  int descriptor = openat(descriptorOf(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    creation.error = std::strerror(errno);
    return creation;
  }
  OpenFile file = FileAccess::adopt(descriptor);
  if (tryLockExclusive(file) != LockAttempt::Locked) {
    creation.error = std::strerror(errno);
    unlinkat(descriptorOf(folder), name.c_str(), 0);
    return creation;
  }
  creation.file = std::move(file);
  return creation;
}

namespace {

// A file of the state folder opened with flags: none, and why, unless it is
// a plain file of this user's. subject names it in the reason ("it", "its
// lock").
OpenFile ownPlainFile(const OpenFile& folder, const char* name, int flags, std::string_view subject,
                      std::string& error) {
  int descriptor = openat(descriptorOf(folder), name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    error = errno == ELOOP ? std::string(subject) + " is a symbolic link" : std::strerror(errno);
    return {};
  }
  OpenFile file = FileAccess::adopt(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = std::strerror(errno);
    return {};
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    error = std::string(subject) + " is not a plain file of yours";
    return {};
  }
  return file;
}

}  // namespace

RecordOpening openRecordFile(const OpenFile& folder, const std::string& name) {
  RecordOpening opening;
  OpenFile file = ownPlainFile(folder, name.c_str(), O_RDWR, "it", opening.error);
  if (!file.isOpen()) return opening;
  opening.lock = tryLockExclusive(file);
  if (opening.lock == LockAttempt::Failed) opening.error = std::strerror(errno);
  opening.file = std::move(file);
  return opening;
}

RecordCreation openRecordsLockFile(const OpenFile& folder) {
  RecordCreation opening;
  opening.file = ownPlainFile(folder, "lock", O_RDWR | O_CREAT, "its lock", opening.error);
  return opening;
}

std::vector<std::string> namesInStateFolder(const OpenFile& folder) {
  std::vector<std::string> names;
  int copy = openat(descriptorOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

bool removeRecordFile(const OpenFile& folder, const std::string& name) {
  return unlinkat(descriptorOf(folder), name.c_str(), 0) == 0;
}

}  // namespace vask::platform
