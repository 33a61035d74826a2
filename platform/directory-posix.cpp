#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/directory.h"
#include "platform/system_path.h"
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

  std::string systemFolder = toSystemPath(split.folder);
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (!matchesWildcard(split.namePattern, name)) continue;
    // Most file systems say what an entry is; links, and entries of the
    // others, are asked about (following the link).
    if (entry->d_type != DT_REG) {
      struct stat status {};
      std::string systemPath = systemFolder + std::string(name);
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      if (stat(systemPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    }
    names.emplace_back(name);
  }
  closedir(listing);
  // Sorted, so a run visits files in an order the user can predict.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) result.paths.push_back(split.folder + name);
  return result;
}

}  // namespace vask::platform
