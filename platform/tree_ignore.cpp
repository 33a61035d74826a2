#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/raw_directory.h"
#include "platform/raw_tree_ignore.h"

namespace vask::platform {
namespace {

// The whole file, held to be parsed: one byte more than it said it holds is
// asked for, so that one read tells that it has all of it (it stopped short
// just there), and no more than one byte over the limit.
bool readWhole(const OpenFile& file, std::uint64_t size, std::string& content, std::string& error) {
  std::size_t wanted = static_cast<std::size_t>(std::min(size, kLargestIgnoreFile)) + 1;
  content.resize(wanted);
  std::int64_t got = readAt(file, content.data(), wanted, 0);
  if (got >= 0 && static_cast<std::uint64_t>(got) != size) {
    // Cut short, or grown since it was looked at: read on to the end.
    content.resize(kLargestIgnoreFile + 1);
    std::int64_t more = readFullyAt(file, content.data() + got, content.size() - static_cast<std::size_t>(got),
                                    static_cast<std::uint64_t>(got));
    got = more < 0 ? more : got + more;
  }
  if (got < 0) {
    error = lastFailure().reason;
    return false;
  }
  if (static_cast<std::uint64_t>(got) > kLargestIgnoreFile) {
    error = "it is larger than 1 MiB";
    return false;
  }
  content.resize(static_cast<std::size_t>(got));
  return true;
}

// Why a .gitignore of that kind is not read; nullptr for one to read.
const char* refusal(IgnoreFileKind kind) {
  switch (kind) {
    case IgnoreFileKind::None:
    case IgnoreFileKind::RegularFile:
      return nullptr;
    case IgnoreFileKind::Folder:
      return "it is a folder";
    case IgnoreFileKind::SymbolicLink:
      return "it is a symbolic link, which is not followed";
    case IgnoreFileKind::Unknown:
    case IgnoreFileKind::Other:
      break;
  }
  return kNotRegularFile;
}

// What the rules of the folders on the walk's path say of an entry, the
// deepest that has a say deciding; the entry's path is left in entryPath.
bool isLeftOut(TreeIgnore& ignore, const SearchResult& result, const std::string& folderPath, std::string_view name,
               bool isFolder) {
  ignore.entryPath.assign(folderPath).append(name);
  std::string_view path = ignore.entryPath;
  for (auto level = ignore.levels.rbegin(); level != ignore.levels.rend(); ++level) {
    std::string_view below = path.substr(result.folders[level->folder].path.size());
    switch (judgeByIgnoreRules(level->rules, below, isFolder, kIgnoreRulesFoldCase)) {
      case IgnoreVerdict::NoRule:
        break;
      case IgnoreVerdict::LeftOut:
        return true;
      case IgnoreVerdict::TakenBack:
        return false;
    }
  }
  return false;
}

// Keeps entryPath among the names when it is one of the first in path order.
void keepName(TreeIgnore& ignore, bool isFolder) {
  if (isFolder) ignore.entryPath += '/';
  std::vector<std::string>& kept = ignore.kept;
  if (kept.size() < kLeftOutNamesKept) {
    kept.push_back(ignore.entryPath);
  } else if (ignore.entryPath < kept.front()) {
    std::pop_heap(kept.begin(), kept.end());
    kept.back().assign(ignore.entryPath);
  } else {
    return;
  }
  std::push_heap(kept.begin(), kept.end());
}

}  // namespace

std::string shownBelow(const SearchResult& found, std::string_view path) {
  std::string shown = found.shownFolder;
  for (char c : path) shown += c == '/' ? found.shownSeparator : c;
  return shown;
}

bool readFolderRules(TreeIgnore& ignore, const OpenFile& folder, const SystemPath& path, std::uint32_t number,
                     IgnoreFileKind listed, SearchResult& result) {
  if (!ignore.honoured || listed == IgnoreFileKind::None) return true;
  auto refuse = [&result, number](std::string_view reason) {
    result.unreadableIgnoreFile = shownBelow(result, result.folders[number].path + ".gitignore");
    result.error = reason;
    return false;
  };
  // Git reads a .gitignore only when it is a regular file; one listed as
  // anything else is not even opened.
  IgnoreFileKind kind = listed;
  OpenFile opened;
  std::uint64_t size = 0;
  std::string error;
  if (kind == IgnoreFileKind::RegularFile || kind == IgnoreFileKind::Unknown) {
    if (!openIgnoreFile(folder, path, opened, kind, size, error)) return refuse(error);
    if (kind == IgnoreFileKind::None) return true;  // gone since the listing
  }
  if (const char* refused = refusal(kind)) return refuse(refused);
  if (!readWhole(opened, size, ignore.content, error)) return refuse(error);
  IgnoreLevel level{number, {}};
  readIgnoreRules(ignore.content, level.rules);
  if (!level.rules.patterns.empty()) ignore.levels.push_back(std::move(level));
  return true;
}

void leaveOutIgnored(TreeIgnore& ignore, std::uint32_t number, std::size_t firstFile,
                     std::vector<std::string>& subfolders, SearchResult& result) {
  if (ignore.levels.empty()) return;
  const std::string& folderPath = result.folders[number].path;
  std::size_t taken = firstFile;
  for (std::size_t i = firstFile; i < result.files.size(); ++i) {
    if (isLeftOut(ignore, result, folderPath, result.files[i].name, false)) {
      ++result.leftOutFiles;
      keepName(ignore, false);
    } else {
      if (taken != i) result.files[taken] = std::move(result.files[i]);
      ++taken;
    }
  }
  result.files.erase(result.files.begin() + static_cast<std::ptrdiff_t>(taken), result.files.end());
  taken = 0;
  for (std::size_t i = 0; i < subfolders.size(); ++i) {
    if (isLeftOut(ignore, result, folderPath, subfolders[i], true)) {
      ++result.leftOutFolders;
      keepName(ignore, true);
    } else {
      if (taken != i) subfolders[taken] = std::move(subfolders[i]);
      ++taken;
    }
  }
  subfolders.erase(subfolders.begin() + static_cast<std::ptrdiff_t>(taken), subfolders.end());
}

void leaveFolder(TreeIgnore& ignore, std::uint32_t number) {
  if (!ignore.levels.empty() && ignore.levels.back().folder == number) ignore.levels.pop_back();
}

void showLeftOutNames(TreeIgnore& ignore, SearchResult& result) {
  std::sort_heap(ignore.kept.begin(), ignore.kept.end());
  result.leftOutNames.reserve(ignore.kept.size());
  for (const std::string& path : ignore.kept) result.leftOutNames.push_back(shownBelow(result, path));
  ignore.kept = {};
}

}  // namespace vask::platform
