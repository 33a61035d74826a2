#pragma once
// The search a run starts with, shown as a step and stopped on the folder's
// failures; the run and its preview take the same files in the same order.
#include <string>

#include "platform/directory.h"

namespace vask {

// The files the pattern finds; a folder that cannot be read, or an entry
// whose kind cannot be learned, ends the process.
platform::SearchResult findFilesOrStop(const std::string& pattern);

// Where the file is, as the run's record names it.
platform::SystemPath folderOf(const platform::SearchResult& found, const platform::FoundFile& file);

}  // namespace vask
