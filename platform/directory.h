#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/system_path.h"

namespace vask::platform {

// Only the name is kept for each file, not its paths: a folder may hold tens
// of thousands of files, and memory must not grow much with their number.
struct FoundFile {
  std::string name;       // exactly as listed
  bool mayBeLink = true;  // false when the listing said it is a plain regular file
};

struct SearchResult {
  bool folderOpened = false;
  std::string error;            // why the folder, or the entry below, could not be read
  std::string unreadableEntry;  // an entry whose kind could not be learned (shown form)
  std::string shownFolder;      // the folder as typed: what the user is told, also when it cannot be read
  SystemPath systemFolder;      // the folder as the system reads it
  OpenFile folder;              // the folder itself, held open where the system can reach files from it
  std::vector<FoundFile> files;  // sorted by name
};

inline std::string shownPath(const SearchResult& found, const FoundFile& file) { return found.shownFolder + file.name; }

// The regular files (symbolic links followed) in the pattern's folder whose
// names match its name pattern: case counting on POSIX, whatever their case
// on Windows, where an entry's own name must match (not only its short 8.3
// name). Hidden entries (on POSIX names starting with '.', on Windows entries
// marked hidden or system) and folders are left out, and so, on POSIX, are
// FIFOs, sockets, devices, dangling links, loops of links and links to
// anything but a regular file; any other failure there to learn what an
// entry is (no permission, an I/O error) ends the search with that entry
// named.
SearchResult findMatchingFiles(std::string_view pattern);

// openForEditing for a file the search found, and checkForEditing (judging a
// link only where the listing said it may be one). The file is opened by its
// name alone from the folder the search holds open, so that no path is looked
// up again for each file and a folder renamed or replaced while the run goes
// on cannot lead an edit elsewhere; where the system holds no folder open
// (Windows), by the folder's path and the name.
EditTarget openFoundFile(const SearchResult& found, const FoundFile& file);
// With keepOpen, a file the check opened stays open in the result's file
// (unlocked), for openCheckedFoundFile to take up at the file's turn without
// opening it again; a symbolic link's target is never kept.
EditTarget checkFoundFile(const SearchResult& found, const FoundFile& file, bool keepOpen = false);

// openFoundFile for a file the check kept open (checked): that file is taken
// when the name still leads to it, and the name opened afresh when it does
// not (or when checked is not open).
EditTarget openCheckedFoundFile(const SearchResult& found, const FoundFile& file, OpenFile checked);

}  // namespace vask::platform
