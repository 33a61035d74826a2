#pragma once
// Shared by the platform files only: the listing that each system makes its
// own way, beneath the search that directory.cpp writes once for both.
#include <string_view>

#include "platform/directory.h"
#include "platform/wildcard.h"

namespace vask::platform {

// Adds to result.files every entry of the pattern's folder that
// findMatchingFiles takes, in the order listed, and says whether the folder
// could be read (folderOpened, error, unreadableEntry; folder where the
// system holds it open). The folder's shown and system forms are already set.
void listMatchingFiles(std::string_view pattern, const SplitPattern& split, SearchResult& result);

}  // namespace vask::platform
