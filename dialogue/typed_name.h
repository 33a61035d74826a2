#pragma once
// A folder or file name as the user typed it.
#include <string_view>

namespace vask {

// Explorer's "Copy as path", and a file dropped on a console window, give the
// name in double quotes, which no Windows name can hold: one pair around the
// whole name is dropped. A POSIX name that really starts and ends with a
// quote is rare enough to be typed with a second pair.
inline std::string_view withoutSurroundingQuotes(std::string_view typed) {
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') return typed.substr(1, typed.size() - 2);
  return typed;
}

}  // namespace vask
