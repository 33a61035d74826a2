#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/wildcard.h"

namespace vask::platform {

SearchResult findMatchingFiles(std::string_view pattern) {
  SearchResult result;
  SplitPattern split = splitSearchPattern(pattern);
  std::string folder = split.folder.empty() ? std::string(".") : toSystemPath(split.folder);

  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) {
    result.error = std::strerror(errno);
    return result;
  }
  result.folderOpened = true;

  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (!matchesWildcard(split.namePattern, name)) continue;
    names.emplace_back(name);
  }
  closedir(listing);
  // Sorted, so a run visits files in an order the user can predict.
  std::sort(names.begin(), names.end());

  std::string systemFolder = toSystemPath(split.folder);
  for (const std::string& name : names) {
    struct stat status {};
    std::string systemPath = systemFolder + name;
    if (stat(systemPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    result.paths.push_back(split.folder + name);
  }
  return result;
}

}  // namespace vask::platform
