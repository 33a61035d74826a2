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

// A folder in double quotes, as Explorer's "Copy as path" gives it, is that
// folder whether or not it ends with a separator ("C:\site\pages" is
// C:\site\pages\): the quotes say that the whole of it is a name, where an
// unquoted folder without a final separator starts the names searched for.
// The separator added is the last one the folder holds, so that the folder
// is shown as it was typed; '/' when it holds none. Empty when the folder
// needs none (it is not quoted, is empty, or ends with one).
inline std::string_view separatorForQuotedFolder(std::string_view typed) {
  std::string_view folder = withoutSurroundingQuotes(typed);
  if (folder.size() == typed.size() || folder.empty() || folder.ends_with('/') || folder.ends_with('\\')) return {};
  std::size_t last = folder.find_last_of("/\\");
  return last != std::string_view::npos && folder[last] == '\\' ? "\\" : "/";
}

}  // namespace vask
