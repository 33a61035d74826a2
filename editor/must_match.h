#pragma once
// --must-match: a run that would find nothing to edit writes nothing and
// makes no record, and says what it looked for and where.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/job.h"
#include "editor/file_charset.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace vask {

// Where the run searches, as the stops name it: the pattern, and the same
// folder for each further type ("site/*.html or site/*.htm").
std::string searchedText(const Job& job, std::string_view pattern);

// Stops when the search found no file.
void stopUnlessFilesFound(const platform::SearchResult& found, std::string_view searched);

// For the methods that replace lines equal to a fragment, stops when no line
// of any file equals it. Before the first edit, the files are read in the
// run's order with the run's own rewrite, into an output that discards what
// it is given, up to the first that holds such a line: the whole of every
// file only when none does, and then nothing is written. checked: the files
// the check kept open (others are opened again); charsets: each file's, or
// empty when the texts are the typed ones for all.
void stopUnlessLinesMatch(const Job& job, platform::SearchResult& found, std::string_view searched,
                          std::span<const platform::OpenFile> checked, std::span<const FileCharset> charsets,
                          const std::vector<bool>& skipped);  // binary files the run passes over

}  // namespace vask
