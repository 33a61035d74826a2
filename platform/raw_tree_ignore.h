#pragma once
// Shared by the platform files only: the .gitignore files of a tree's walk
// (directory.cpp), read from each folder as the walk enters it and held while
// the folders below it are walked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/gitignore.h"
#include "platform/raw_directory.h"

namespace vask::platform {

// The rules of one folder on the walk's path that has any.
struct IgnoreLevel {
  std::uint32_t folder = 0;  // its number in SearchResult::folders
  IgnoreRules rules;
};

struct TreeIgnore {
  bool honoured = true;
  std::vector<IgnoreLevel> levels;  // the folders on the walk's path with rules, the deepest last
  std::string content;              // the last .gitignore read
  std::string entryPath;            // an entry's path below the typed folder
  std::vector<std::string> kept;    // the left-out paths kept, a heap whose top is the last in path order
};

// A path below the typed folder ('/' between its parts) as the user is shown it.
std::string shownBelow(const SearchResult& found, std::string_view path);

// Reads the rules of a folder the walk has just listed, when the listing
// holds a .gitignore (listed says what it is). False, with
// unreadableIgnoreFile and error set, when it cannot be read.
bool readFolderRules(TreeIgnore& ignore, const OpenFile& folder, const SystemPath& path, std::uint32_t number,
                     IgnoreFileKind listed, SearchResult& result);

// Takes out of the folder's listing (its files from result.files[firstFile]
// on, its subfolders) what the rules on the walk's path leave out, counting
// and keeping the names.
void leaveOutIgnored(TreeIgnore& ignore, std::uint32_t number, std::size_t firstFile,
                     std::vector<std::string>& subfolders, SearchResult& result);

// The walk is done with the folder and everything below it.
void leaveFolder(TreeIgnore& ignore, std::uint32_t number);

// The kept names, in path order and shown form, into result.leftOutNames.
void showLeftOutNames(TreeIgnore& ignore, SearchResult& result);

}  // namespace vask::platform
