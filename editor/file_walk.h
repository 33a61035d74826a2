#pragma once
// The run's walk over the files its search found, which its preview takes
// too, so that both take the same files in the same order and the same way:
// a stop asked for is acted on before each file; a binary file is passed
// over, saying so; a link of another user's is skipped and a file that
// cannot be opened stops, as file_search.h's takeOpened says; and a file
// found under two names is taken once, under the first.
#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/run_report.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace vask {

// What the run and its preview do at each file of the walk.
class FileTurns {
 public:
  // The file opened for its turn; none for a binary file, passed over.
  virtual std::optional<platform::EditTarget> open(std::size_t index, std::string_view shown) = 0;
  // The file's turn, opened, announced and the first of its names.
  virtual void take(std::size_t index, platform::EditTarget& target, std::string_view shown) = 0;

 protected:
  ~FileTurns() = default;
};

// "Working on NAME".
void announce(std::string_view shown);

// Walks the files found. A method that edits none of them has each
// announced and counted only (opensFiles false). sameFile: what follows the
// first name of a file met again under another (", already edited").
void walkFoundFiles(const platform::SearchResult& found, bool opensFiles, std::string_view sameFile, FileTurns& turns,
                    RunCounts& counts);

}  // namespace vask
