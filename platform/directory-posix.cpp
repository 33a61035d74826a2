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
EntryKind kindOf(DIR* listing, const char* name, unsigned char type) {
  if (type == DT_REG) return EntryKind::RegularFile;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryKind::Other;
  struct stat status {};
  if (fstatat(dirfd(listing), name, &status, 0) != 0)
    return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? EntryKind::Other : EntryKind::Unknown;
  return S_ISREG(status.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

// In a tree, what an entry itself is, a link being a link: a folder is
// entered only when it is one, and never through a link. DT_UNKNOWN when
// the file system does not say and it cannot be asked.
unsigned char ownTypeOf(DIR* listing, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat status {};
  if (fstatat(dirfd(listing), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? DT_WHT : DT_UNKNOWN;  // gone meanwhile: nothing to take
  if (S_ISDIR(status.st_mode)) return DT_DIR;
  if (S_ISLNK(status.st_mode)) return DT_LNK;
  return S_ISREG(status.st_mode) ? DT_REG : DT_WHT;
}

bool openFolderAt(int parent, const char* name, OpenFile& opened, std::string& error) {
  int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    error = std::strerror(errno);
    return false;
  }
  opened = FileAccess::adopt(folder);
  return true;
}

}  // namespace

bool openTreeTop(std::string_view typedFolder, SystemPath& path, OpenFile& opened, std::string& error) {
  path = toSystemPath(typedFolder);
  // The typed folder itself may be reached through a link, as a plain folder may.
  int folder = open(path.empty() ? "." : path.text().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    error = std::strerror(errno);
    return false;
  }
  opened = FileAccess::adopt(folder);
  return true;
}

bool openSubfolder(const OpenFile& parent, const std::string& name, OpenFile& opened, FileIdentity& identity,
                   std::string& error) {
  if (!openFolderAt(FileAccess::descriptor(parent), name.c_str(), opened, error)) return false;
  // Asked of the folder opened, not of the name: it is the folder the files will be opened from.
  struct stat status {};
  if (fstat(FileAccess::descriptor(opened), &status) != 0) {
    error = std::strerror(errno);
    opened = OpenFile();
    return false;
  }
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

bool listTreeFolder(const OpenFile& folder, const SystemPath&, const SplitPattern& split, std::uint32_t folderNumber,
                    std::vector<std::string>& subfolders, SearchResult& result, std::string& error,
                    std::string& failedEntry) {
  // A listing of its own, on a copy of the descriptor: the folder stays open
  // for the files to be opened from when the listing is closed.
  int listed = fcntl(FileAccess::descriptor(folder), F_DUPFD_CLOEXEC, 0);
  DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
  if (listing == nullptr) {
    error = std::strerror(errno);
    if (listed >= 0) close(listed);
    return false;
  }
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    unsigned char type = ownTypeOf(listing, *entry);
    if (type == DT_DIR) {
      subfolders.emplace_back(name);
    } else if (type != DT_UNKNOWN && matchesNamePatterns(split, name)) {
      switch (kindOf(listing, entry->d_name, type)) {
        case EntryKind::RegularFile:
          result.files.push_back({std::string(name), type != DT_REG, folderNumber});
          break;
        case EntryKind::Other:
          break;
        case EntryKind::Unknown:
          type = DT_UNKNOWN;
          break;
      }
    }
    if (type == DT_UNKNOWN) {
      error = std::strerror(errno);
      failedEntry = name;
      closedir(listing);
      return false;
    }
    errno = 0;
  }
  bool complete = errno == 0;
  if (!complete) error = std::strerror(errno);
  closedir(listing);
  return complete;
}

void listMatchingFiles(std::string_view, const SplitPattern& split, SearchResult& result, FilesFoundSoFar foundSoFar) {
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
    if (name.empty() || name.front() == '.' || !matchesNamePatterns(split, name)) continue;
    switch (kindOf(listing, entry->d_name, entry->d_type)) {
      case EntryKind::RegularFile:
        names.push_back({std::string(name), entry->d_type != DT_REG});
        if (foundSoFar != nullptr) foundSoFar(names.size());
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

bool namesFolder(const SystemPath& path) {
  struct stat status {};
  return !path.empty() && fstatat(AT_FDCWD, path.text().c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace vask::platform
