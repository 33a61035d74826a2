#include "editor/file_walk.h"

#include <map>
#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/visible_text.h"
#include "editor/file_search.h"

namespace vask {

void announce(std::string_view shown) {
  write("\nWorking on ");
  write(visibleText(shown));
}

void walkFoundFiles(const platform::SearchResult& found, bool opensFiles, std::string_view sameFile, FileTurns& turns,
                    RunCounts& counts) {
  // Two names of one file (a link to another file found, hard links): the
  // file is taken once, under the first name.
  std::map<platform::FileIdentity, std::size_t> taken;
  for (std::size_t index = 0; index < found.files.size(); ++index) {
    // Before each file is opened, not only after one is edited: a stop that
    // came during the check, or at a file skipped, touches no further file.
    stopIfInterrupted();
    const std::string shown = shownPath(found, found.files[index]);
    if (!opensFiles) {
      announce(shown);
      ++counts.found;
      continue;
    }
    std::optional<platform::EditTarget> target = turns.open(index, shown);
    if (!target) {
      sayBinarySkipped(shown);
      ++counts.skippedBinary;
      continue;
    }
    if (!takeOpened(*target, shown, announce)) continue;
    ++counts.found;
    auto [first, isNew] = taken.try_emplace(target->identity, index);
    if (!isNew) {
      write(" (the same file as " + visibleText(shownPath(found, found.files[first->second])) + std::string(sameFile) +
            ")");
      continue;
    }
    turns.take(index, *target, shown);
  }
}

}  // namespace vask
