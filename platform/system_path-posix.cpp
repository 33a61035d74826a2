#include "platform/system_path.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/raw_files.h"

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

SystemPath absolutePath(const SystemPath& path) {
  if (!path.empty() && path.text()[0] == '/') return path;
  // Any length: a current folder deeper than PATH_MAX must not leave the
  // record a relative path, which an undo from elsewhere would take for
  // other files.
  char* here = getcwd(nullptr, 0);
  if (here == nullptr) return path;
  std::string joined = here;
  std::free(here);
  if (joined.back() != '/') joined += '/';
  joined += path.text();
  return givenBySystem(std::move(joined));
}

}  // namespace vask::platform
