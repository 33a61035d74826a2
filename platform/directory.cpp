#include "platform/directory.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/raw_directory.h"
#include "platform/raw_files.h"
#include "platform/system_path.h"
#include "platform/wildcard.h"

namespace vask::platform {
namespace {

// One folder of the walk: held open while the folders below it are walked,
// so that each is reached from it by name; its folders still to walk.
struct WalkLevel {
  OpenFile folder;
  SystemPath path;
  std::uint32_t number = 0;
  std::vector<std::string> subfolders;
  std::size_t next = 0;
};

std::string shownFolderPath(const SearchResult& found, std::uint32_t folder) {
  std::string shown = found.shownFolder;
  for (char c : found.folders[folder].path) shown += c == '/' ? found.shownSeparator : c;
  return shown;
}

bool listLevel(WalkLevel& level, const SplitPattern& split, SearchResult& result) {
  std::string failedEntry;
  if (listTreeFolder(level.folder, level.path, split, level.number, level.subfolders, result, result.error,
                     failedEntry))
    return true;
  if (!failedEntry.empty()) result.unreadableEntry = shownFolderPath(result, level.number) + failedEntry;
  return false;
}

// Depth first, one open folder per level: however deep the tree, the walk
// holds only the path it is on and, for each folder on it, the names of the
// folders still to walk.
void walkTree(const TreeFolder& tree, const SplitPattern& split, SearchResult& result, FilesFoundSoFar foundSoFar) {
  result.tree = true;
  result.shownSeparator = tree.separator;
  result.shownFolder = tree.base;
  result.folders.emplace_back();

  std::vector<WalkLevel> path;
  path.emplace_back();
  if (!openTreeTop(tree.base, result.systemFolder, path.back().folder, result.error)) return;
  path.back().path = result.systemFolder;
  if (!listLevel(path.back(), split, result)) return;
  result.folderOpened = true;

  while (path.size() > 1 || path.back().next < path.back().subfolders.size()) {
    WalkLevel& parent = path.back();
    if (parent.next == parent.subfolders.size()) {
      path.pop_back();
      continue;
    }
    std::string name = std::move(parent.subfolders[parent.next++]);
    WalkedFolder below{result.folders[parent.number].path + name + '/', parent.number, {}};
    WalkLevel child;
    child.number = static_cast<std::uint32_t>(result.folders.size());
    child.path = belowFolder(result.systemFolder, below.path);
    bool opened = openSubfolder(parent.folder, name, child.folder, below.identity, result.error);
    result.folders.push_back(std::move(below));
    bool listed = opened && listLevel(child, split, result);
    if (!listed) {
      result.folderOpened = false;
      if (result.unreadableEntry.empty()) result.unreadableFolder = shownFolderPath(result, child.number);
      return;
    }
    if (foundSoFar != nullptr) foundSoFar(result.files.size());
    if (parent.next == parent.subfolders.size()) {  // walked: its names are no longer needed
      parent.subfolders = {};
      parent.next = 0;
    }
    path.push_back(std::move(child));
  }
  result.folder = std::move(path.front().folder);
}

// Whether a's path below the typed folder comes before b's, in the bytes of
// folders and name joined, without joining them.
bool pathBefore(const SearchResult& found, const FoundFile& a, const FoundFile& b) {
  if (a.folder == b.folder) return a.name < b.name;
  const std::string& folderA = found.folders[a.folder].path;
  const std::string& folderB = found.folders[b.folder].path;
  std::size_t lengthA = folderA.size() + a.name.size(), lengthB = folderB.size() + b.name.size();
  for (std::size_t i = 0; i < lengthA && i < lengthB; ++i) {
    auto byteA = static_cast<unsigned char>(i < folderA.size() ? folderA[i] : a.name[i - folderA.size()]);
    auto byteB = static_cast<unsigned char>(i < folderB.size() ? folderB[i] : b.name[i - folderB.size()]);
    if (byteA != byteB) return byteA < byteB;
  }
  return lengthA < lengthB;
}

// How many folders the two paths below the typed folder (each ending in '/')
// have in common from the top.
std::size_t sharedLevels(const std::string& a, const std::string& b) {
  std::size_t shared = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '/') ++shared;
  return shared;
}

// Moves the open path to the file's folder: the levels it shares with the
// one open now are kept, the others closed, and the rest opened each from
// its parent and refused unless it is the folder the walk listed there (a
// folder moved away and another put in its place under the same name).
bool reachFolder(SearchResult& found, std::uint32_t folder, std::string& error) {
  OpenFolderPath& open = found.openPath;
  if (open.folder == folder) return true;
  const std::string& target = found.folders[folder].path;
  std::size_t shared = sharedLevels(found.folders[open.folder].path, target);
  if (shared > open.levels.size()) shared = open.levels.size();
  while (open.levels.size() > shared) open.levels.pop_back();
  open.folder = 0;  // until the whole path is open again
  // The folders on the way down, found from the file's folder up.
  open.way.resize(static_cast<std::size_t>(std::count(target.begin(), target.end(), '/')));
  for (std::uint32_t number = folder, level = static_cast<std::uint32_t>(open.way.size()); level-- > 0;
       number = found.folders[number].parent)
    open.way[level] = number;
  std::size_t start = 0;
  for (std::size_t level = 0; level < shared; ++level) start = target.find('/', start) + 1;
  while (start < target.size()) {
    std::size_t end = target.find('/', start);
    std::uint32_t number = open.way[open.levels.size()];
    const FileIdentity& listed = found.folders[number].identity;
    FileIdentity identity = listed;  // kept where the system holds no folder open
    OpenFile opened;
    const OpenFile& parent = open.levels.empty() ? found.folder : open.levels.back();
    bool reached = openSubfolder(parent, target.substr(start, end - start), opened, identity, error);
    if (reached && identity != listed) {
      reached = false;
      error = (number == folder ? std::string("it") : shownFolderPath(found, number)) +
              " was replaced by another folder since the search";
    }
    if (!reached) {
      error = "cannot open folder " + shownFolderPath(found, folder) + ": " + error;
      open.levels.clear();
      return false;
    }
    open.levels.push_back(std::move(opened));
    start = end + 1;
  }
  open.folder = folder;
  return true;
}

const OpenFile& folderOfReached(const SearchResult& found) {
  return found.openPath.levels.empty() ? found.folder : found.openPath.levels.back();
}

}  // namespace

bool searchesTree(std::string_view pattern) { return treeFolderOf(splitSearchPattern(pattern).folder).has_value(); }

std::string shownPath(const SearchResult& found, const FoundFile& file) {
  if (!found.tree) return found.shownFolder + file.name;
  return shownFolderPath(found, file.folder) + file.name;
}

SearchResult findMatchingFiles(std::string_view pattern, FilesFoundSoFar foundSoFar,
                               const std::vector<std::string>& moreNamePatterns) {
  SearchResult result;
  SplitPattern split = splitSearchPattern(pattern);
  split.moreNamePatterns = moreNamePatterns;
  if (std::optional<TreeFolder> tree = treeFolderOf(split.folder)) {
    walkTree(*tree, split, result, foundSoFar);
    std::sort(result.files.begin(), result.files.end(),
              [&result](const FoundFile& a, const FoundFile& b) { return pathBefore(result, a, b); });
    return result;
  }
  // The folder was typed, so its '\' are separators; names are taken as listed.
  result.shownFolder = split.folder;
  result.systemFolder = toSystemPath(split.folder);
  listMatchingFiles(pattern, split, result, foundSoFar);
  // Sorted by the bytes of the (UTF-8) names, so that a run visits the files
  // in an order the user can predict, the same on every system.
  std::sort(result.files.begin(), result.files.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return result;
}

EditTarget openFoundFile(SearchResult& found, const FoundFile& file) {
  if (!found.tree) return openForEditingIn(found.folder, found.systemFolder, file.name);
  EditTarget failed;
  if (!reachFolder(found, file.folder, failed.reason)) return failed;
  return openForEditingIn(folderOfReached(found), belowFolder(found.systemFolder, found.folders[file.folder].path),
                          file.name);
}

EditTarget checkFoundFile(SearchResult& found, const FoundFile& file, bool keepOpen) {
  if (!found.tree) return checkForEditingIn(found.folder, found.systemFolder, file.name, file.mayBeLink, keepOpen);
  EditTarget failed;
  if (!reachFolder(found, file.folder, failed.reason)) return failed;
  return checkForEditingIn(folderOfReached(found), belowFolder(found.systemFolder, found.folders[file.folder].path),
                           file.name, file.mayBeLink, keepOpen);
}

EditTarget openCheckedFoundFile(SearchResult& found, const FoundFile& file, OpenFile checked) {
  if (!found.tree) return openCheckedForEditingIn(found.folder, found.systemFolder, file.name, std::move(checked));
  EditTarget failed;
  if (!reachFolder(found, file.folder, failed.reason)) return failed;
  return openCheckedForEditingIn(folderOfReached(found),
                                 belowFolder(found.systemFolder, found.folders[file.folder].path), file.name,
                                 std::move(checked));
}

}  // namespace vask::platform
