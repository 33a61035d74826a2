#pragma once
// Shared by the platform files only: the listing that each system makes its
// own way, beneath the search that directory.cpp writes once for both.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/wildcard.h"

namespace vask::platform {

// Adds to result.files every entry of the pattern's folder that
// findMatchingFiles takes, in the order listed, and says whether the folder
// could be read (folderOpened, error, unreadableEntry; folder where the
// system holds it open). The folder's shown and system forms are already set.
// foundSoFar (when given) is told the number of files after each one taken.
void listMatchingFiles(std::string_view pattern, const SplitPattern& split, SearchResult& result,
                       FilesFoundSoFar foundSoFar);

// What a folder's listing, or the file opened, says a .gitignore is.
enum class IgnoreFileKind { None, RegularFile, Unknown, Folder, SymbolicLink, Other };

// One folder of a tree, held open as folder where the system holds folders
// open, else reached by path (a system path ending in its separator, or
// empty): the entries that findMatchingFiles takes are added to result.files
// with the folder's number, and the names of its folders to walk (not
// hidden, no links, no reparse points) to subfolders, as listed;
// ignoreFile says what its .gitignore is (None when it lists none).
// False, with error and, when one entry could not be told apart, its name in
// failedEntry, when the folder cannot be read.
bool listTreeFolder(const OpenFile& folder, const SystemPath& path, const SplitPattern& split,
                    std::uint32_t folderNumber, std::vector<std::string>& subfolders, IgnoreFileKind& ignoreFile,
                    SearchResult& result, std::string& error, std::string& failedEntry);

// The .gitignore of a tree's folder (held open as folder, or reached by
// path, as listTreeFolder has it), which the listing said is a regular file
// or could not say, opened for reading without following a link and without
// waiting on a FIFO: kind says what the file opened is (None when it is no
// longer there, SymbolicLink when it is one), size its length. False, with
// why in error, when it cannot be opened.
bool openIgnoreFile(const OpenFile& folder, const SystemPath& path, OpenFile& opened, IgnoreFileKind& kind,
                    std::uint64_t& size, std::string& error);

// Whether the patterns of a .gitignore match names whatever the case of
// their ASCII letters, as git does where the file system does (its
// core.ignorecase).
extern const bool kIgnoreRulesFoldCase;

// The typed folder of a tree (whose system form it sets: on Windows the
// prefixed full path that listed names are appended to as they are), and a
// folder in one by its listed name, opened for listing and for opening files
// from, with the identity of the folder opened, where the system holds
// folders open (a link is refused below the typed folder); elsewhere opened
// is left closed, identity as it was, and only the listing learns whether
// the folder can be read. False with error.
bool openTreeTop(std::string_view typedFolder, SystemPath& path, OpenFile& opened, std::string& error);
bool openSubfolder(const OpenFile& parent, const std::string& name, OpenFile& opened, FileIdentity& identity,
                   std::string& error);

}  // namespace vask::platform
