#include "platform/system_path.h"

namespace vask::platform {

SystemPath toSystemPath(std::string_view typed) {
  std::string systemPath(typed);
  for (char& c : systemPath)
    if (c == '\\') c = '/';
  return SystemPath(std::move(systemPath));
}

SystemPath belowFolder(const SystemPath& folder, std::string_view listedFolders) {
  return SystemPath(folder.text() + std::string(listedFolders));
}

}  // namespace vask::platform
