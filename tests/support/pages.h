#pragma once
// Generated file contents the tests edit.
#include <cstddef>
#include <string>

namespace vask::testing {

// "line N of a page" lines, at least bytes long in all.
inline std::string pageOfLines(std::size_t bytes) {
  std::string content;
  content.reserve(bytes + 32);
  for (int n = 0; content.size() < bytes; ++n) content.append("line ").append(std::to_string(n)).append(" of a page\n");
  return content;
}

}  // namespace vask::testing
