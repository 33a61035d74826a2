#pragma once
// Shared by the platform files only: the one write of buffered output to
// standard output, which each system does its own way.
#include <string_view>

namespace vask::platform {

// Writes all of text to standard output, or as much as a broken output takes.
void writeRawOutput(std::string_view text);

}  // namespace vask::platform
