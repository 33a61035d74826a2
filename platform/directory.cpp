#include "platform/directory.h"

#include <algorithm>
#include <utility>

#include "platform/raw_directory.h"
#include "platform/raw_files.h"
#include "platform/system_path.h"
#include "platform/wildcard.h"

namespace vask::platform {

SearchResult findMatchingFiles(std::string_view pattern) {
  SearchResult result;
  SplitPattern split = splitSearchPattern(pattern);
  // The folder was typed, so its '\' are separators; names are taken as listed.
  result.shownFolder = split.folder;
  result.systemFolder = toSystemPath(split.folder);
  listMatchingFiles(pattern, split, result);
  // Sorted by the bytes of the (UTF-8) names, so that a run visits the files
  // in an order the user can predict, the same on every system.
  std::sort(result.files.begin(), result.files.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return result;
}

EditTarget openFoundFile(const SearchResult& found, const FoundFile& file) {
  return openForEditingIn(found.folder, found.systemFolder, file.name);
}

EditTarget checkFoundFile(const SearchResult& found, const FoundFile& file, bool keepOpen) {
  return checkForEditingIn(found.folder, found.systemFolder, file.name, file.mayBeLink, keepOpen);
}

EditTarget openCheckedFoundFile(const SearchResult& found, const FoundFile& file, OpenFile checked) {
  return openCheckedForEditingIn(found.folder, found.systemFolder, file.name, std::move(checked));
}

}  // namespace vask::platform
