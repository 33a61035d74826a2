#include "platform/system_path.h"

namespace vask::platform {

std::string toSystemPath(std::string_view typed) {
  std::string systemPath(typed);
  for (char& c : systemPath)
    if (c == '\\') c = '/';
  return systemPath;
}

}  // namespace vask::platform
