#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/file_access-posix.h"
#include "platform/raw_directory.h"
#include "platform/wildcard.h"

namespace vask::platform {
namespace {

enum class EntryKind { RegularFile, Other, Unknown };

// Most file systems say what an entry is; links, and entries of the others,
// are asked about (following the link). A link that leads nowhere (or round
// in a loop) is no file to edit; not being allowed to look is a failure.
EntryKind kindOf(DIR* listing, const dirent& entry) {
  if (entry.d_type == DT_REG) return EntryKind::RegularFile;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return EntryKind::Other;
  struct stat status {};
  if (fstatat(dirfd(listing), entry.d_name, &status, 0) != 0)
    return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? EntryKind::Other : EntryKind::Unknown;
  return S_ISREG(status.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

}  // namespace

void listMatchingFiles(std::string_view, const SplitPattern& split, SearchResult& result) {
  const std::string& systemFolder = result.systemFolder.text();

  // Held open for the run: the files are then opened from it by name.
  int folder = open(systemFolder.empty() ? "." : systemFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int listed = folder < 0 ? -1 : fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
  if (listing == nullptr) {
    result.error = std::strerror(errno);
    if (listed >= 0) close(listed);
    if (folder >= 0) close(folder);
    return;
  }
  result.folder = FileAccess::adopt(folder);
  result.folderOpened = true;

  std::vector<FoundFile>& names = result.files;
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.' || !matchesWildcard(split.namePattern, name)) continue;
    switch (kindOf(listing, *entry)) {
      case EntryKind::RegularFile:
        names.push_back({std::string(name), entry->d_type != DT_REG});
        break;
      case EntryKind::Other:
        break;
      case EntryKind::Unknown:
        result.error = std::strerror(errno);
        result.unreadableEntry = split.folder + std::string(name);
        closedir(listing);
        return;
    }
    errno = 0;
  }
  if (errno != 0) {
    result.folderOpened = false;
    result.error = std::strerror(errno);
  }
  closedir(listing);
}

}  // namespace vask::platform
