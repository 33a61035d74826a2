#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vask::platform {

struct SearchResult {
  bool folderOpened = false;
  std::string error;               // why the folder could not be read
  std::vector<std::string> paths;  // folder part + entry name, sorted by name
};

// The regular files (symbolic links followed) in the pattern's folder whose
// names match its name pattern. Hidden entries (names starting with '.'),
// directories, FIFOs, sockets, devices and dangling links are left out.
SearchResult findMatchingFiles(std::string_view pattern);

}  // namespace vask::platform
