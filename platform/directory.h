#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/system_path.h"

namespace vask::platform {

// Only the name is kept for each file, not its paths: a folder may hold tens
// of thousands of files, and memory must not grow much with their number.
// In a tree, each file keeps the number of its folder instead of the
// folder's path.
struct FoundFile {
  std::string name;       // exactly as listed
  bool mayBeLink = true;  // false when the listing said it is a plain regular file
  // In a tree: its folder in SearchResult::folders.
  std::uint32_t folder = 0;
};

// A folder of a tree as the walk found it: reached again at its files' turn,
// it must still be the folder that was listed.
struct WalkedFolder {
  std::string path;          // below the typed folder, names as listed, ending in '/'; "" for the typed one
  std::uint32_t parent = 0;  // its number in SearchResult::folders
  FileIdentity identity;     // where the system holds folders open
};

// The folders of a tree open along the path to the one whose files are being
// opened, one per level below the typed folder: a folder is reached from its
// parent, held open, by its name, never through a link.
struct OpenFolderPath {
  std::uint32_t folder = 0;        // whose path the levels are
  std::vector<OpenFile> levels;    // one per folder below the typed one
  std::vector<std::uint32_t> way;  // the numbers of the folders on the path being opened
};

struct SearchResult {
  bool folderOpened = false;
  std::string error;             // why the folder, or the entry below, could not be read
  std::string unreadableEntry;   // an entry whose kind could not be learned (shown form)
  std::string shownFolder;       // the folder as typed: what the user is told, also when it cannot be read
  SystemPath systemFolder;       // the folder as the system reads it
  OpenFile folder;               // the folder itself, held open where the system can reach files from it
  std::vector<FoundFile> files;  // sorted by name

  // A tree ("pages/**/"): shownFolder and systemFolder are then the folder
  // before "**", and files are sorted by their path below it.
  bool tree = false;
  char shownSeparator = '/';          // joins the folders below in a shown path
  std::vector<WalkedFolder> folders;  // [0] is the typed folder
  std::string unreadableFolder;       // a folder below that could not be read (shown form)
  OpenFolderPath openPath;            // where the files of the tree are being opened from
};

// A found file's path as the user would type it to reach it.
std::string shownPath(const SearchResult& found, const FoundFile& file);

// Whether the pattern's folder is a tree ("pages/**/"), which the search walks.
bool searchesTree(std::string_view pattern);

// The regular files (symbolic links followed) in the pattern's folder whose
// names match its name pattern: case counting on POSIX, whatever their case
// on Windows, where an entry's own name must match (not only its short 8.3
// name). Hidden entries (on POSIX names starting with '.', on Windows entries
// marked hidden or system) and folders are left out, and so, on POSIX, are
// FIFOs, sockets, devices, dangling links, loops of links and links to
// anything but a regular file; any other failure there to learn what an
// entry is (no permission, an I/O error) ends the search with that entry
// named.
//
// When the folder is a tree (treeFolderOf), the same in that folder and in
// every folder below it that is not hidden and not reached through a link
// (nor, on Windows, any other reparse point); a folder below that cannot be
// read ends the search with that folder named.
//
// foundSoFar, when given, is told how many files were found so far after
// each folder of a tree and each file of a folder's listing, for a search
// over a slow share or a large tree to show that it is moving.
using FilesFoundSoFar = void (*)(std::size_t found);
// moreNamePatterns: further name patterns ("*.htm") matched beside the
// pattern's own, in the same folders, in the same one search.
SearchResult findMatchingFiles(std::string_view pattern, FilesFoundSoFar foundSoFar = nullptr,
                               const std::vector<std::string>& moreNamePatterns = {});

// Whether the path names a folder (through links): a typed folder without a
// final separator is a name prefix, which a user who meant the folder
// should be told.
bool namesFolder(const SystemPath& path);

// openForEditing for a file the search found, and checkForEditing (judging a
// link only where the listing said it may be one). The file is opened by its
// name alone from the folder the search holds open, so that no path is looked
// up again for each file and a folder renamed or replaced while the run goes
// on cannot lead an edit elsewhere; where the system holds no folder open
// (Windows), by the folder's path and the name.
// In a tree, the file's folder is reached again from the typed one through
// its open parents, each by its name and never through a link (Failed, with
// why, when one is no longer there, or, where the system holds folders open,
// is another folder than the one the search listed).
EditTarget openFoundFile(SearchResult& found, const FoundFile& file);
// With keepOpen, a file the check opened stays open in the result's file
// (unlocked), for openCheckedFoundFile to take up at the file's turn without
// opening it again; a symbolic link's target is never kept.
EditTarget checkFoundFile(SearchResult& found, const FoundFile& file, bool keepOpen = false);

// openFoundFile for a file the check kept open (checked): that file is taken
// when the name still leads to it, and the name opened afresh when it does
// not (or when checked is not open).
EditTarget openCheckedFoundFile(SearchResult& found, const FoundFile& file, OpenFile checked);

}  // namespace vask::platform
