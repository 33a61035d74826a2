/*
 * Makes SystemPath values, which only these friends may construct, from strings already in the
 * system's spelling, converting nothing.
 */
#include "platform/system_path.h"

#include "platform/raw_files.h"

namespace vask::platform {

SystemPath inFolder(const SystemPath& folder, std::string_view listedName) {
  std::string path = folder.text();
  // The folder must already end in its separator or be empty, since none is added here.
  path += listedName;
  return SystemPath(std::move(path));
}

SystemPath givenBySystem(std::string path) { return SystemPath(std::move(path)); }

SystemPath recordedPath(std::string path) { return SystemPath(std::move(path)); }

}  // namespace vask::platform
