#include "platform/long_path-posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/file_access-posix.h"

namespace vask::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folder of that name in the open folder at. A symbolic link is judged
// before it is followed and again after: it must be the same link, and its
// owner the user or the owner of the folder it led to (else foreignLink).
int openFolderBelow(int at, const std::string& name, bool& foreignLink) {
  int folder = openat(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
  // A link is refused with ELOOP, or, as Linux does with O_DIRECTORY, ENOTDIR.
  if (folder >= 0 || (errno != ELOOP && errno != ENOTDIR)) return folder;
  const int refused = errno;
  struct stat linkBefore {
  }, linkAfter{}, reached{};
  if (fstatat(at, name.c_str(), &linkBefore, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISLNK(linkBefore.st_mode)) {
    errno = refused;
    return -1;
  }
  folder = openat(at, name.c_str(), kFolderFlags);
  if (folder < 0) return -1;
  const bool trusted = fstat(folder, &reached) == 0 &&
                       fstatat(at, name.c_str(), &linkAfter, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(linkAfter.st_mode) &&
                       linkAfter.st_dev == linkBefore.st_dev && linkAfter.st_ino == linkBefore.st_ino &&
                       (linkBefore.st_uid == geteuid() || linkBefore.st_uid == reached.st_uid);
  if (trusted) return folder;
  close(folder);
  foreignLink = true;
  errno = ELOOP;
  return -1;
}

}  // namespace

ReachedName reachName(const SystemPath& path) {
  ReachedName reached;
  const std::string& text = path.text();
  reached.name = text.c_str();
  if (text.size() < PATH_MAX) return reached;
  const std::size_t last = text.rfind('/');
  // The leading folders that fit in one call, with the separator after them.
  const std::size_t first = text.rfind('/', PATH_MAX - 2);
  if (first == std::string::npos || first == 0 || last == std::string::npos) {
    reached.error = ENAMETOOLONG;
    return reached;
  }
  std::string name = text.substr(0, first + 1);
  int folder = openat(AT_FDCWD, name.c_str(), kFolderFlags);
  for (std::size_t from = first + 1; folder >= 0 && from < last;) {
    const std::size_t end = text.find('/', from);
    name.assign(text, from, end - from);
    from = end + 1;
    if (name.empty()) continue;
    reached.folder = FileAccess::adopt(folder);
    folder = openFolderBelow(folder, name, reached.foreignLink);
  }
  if (folder < 0) {
    reached.error = errno;
    reached.folder = OpenFile();
    return reached;
  }
  reached.folder = FileAccess::adopt(folder);
  reached.at = FileAccess::descriptor(reached.folder);
  reached.name = text.c_str() + last + 1;
  return reached;
}

}  // namespace vask::platform
