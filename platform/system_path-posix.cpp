#include "platform/system_path.h"

namespace vask::platform {

SystemPath toSystemPath(std::string_view typed) {
  std::string systemPath(typed);
  for (char& c : systemPath)
    if (c == '\\') c = '/';
  return SystemPath(std::move(systemPath));
}

}  // namespace vask::platform
