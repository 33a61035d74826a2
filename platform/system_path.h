#pragma once
// How a path as the user typed it reaches the system.
#include <string>
#include <string_view>

namespace vask::platform {

// The typed path in the system's own spelling. Both '/' and '\' separate
// folders wherever a path is typed; on POSIX every '\' becomes '/'.
std::string toSystemPath(std::string_view typed);

}  // namespace vask::platform
