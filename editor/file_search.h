#pragma once
// The search a run starts with, shown as a step and stopped on the folder's
// failures; the run and its preview take the same files in the same order.
#include <string>
#include <string_view>

#include "dialogue/job.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace vask {

// The files the pattern finds, of every type of the job; a folder or a
// tree's .gitignore that cannot be read, or an entry whose kind cannot be
// learned, ends the process.
platform::SearchResult findFilesOrStop(const std::string& pattern, const Job& job);

// "Left out by .gitignore: 2 folders, 1 file": what a tree's .gitignore
// files left out (no line end).
std::string leftOutByGitignoreLine(const platform::SearchResult& found);

// What a found file's turn does with its open, the same for the run and its
// preview: a link of another user's is skipped, saying so (false); else the
// file is announced ("Working on NAME"), and one that could not be opened
// ends the process.
bool takeOpened(const platform::EditTarget& target, std::string_view name, void (*announce)(std::string_view name));

// A binary file's turn (see binary_file.h), the same for the run and its
// preview: "Skipped NAME: a binary file".
void sayBinarySkipped(std::string_view name);

// Where the file is, as the run's record names it.
platform::SystemPath folderOf(const platform::SearchResult& found, const platform::FoundFile& file);

}  // namespace vask
