#include "editor/file_search.h"

#include <vector>

#include "dialogue/console_conventions.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"

namespace vask {

platform::SearchResult findFilesOrStop(const std::string& pattern, const Job& job) {
  // The first type is the pattern's; the others are looked for beside it.
  std::vector<std::string> moreNamePatterns;
  for (std::size_t index = 1; index < job.fileTypes.size(); ++index)
    moreNamePatterns.push_back("*." + job.fileTypes[index]);
  startFilesStep("found");
  platform::SearchResult found = platform::findMatchingFiles(
      pattern, [](std::size_t count) { reportDone(count); }, moreNamePatterns);
  endStep();
  if (!found.unreadableEntry.empty())
    stopProgram(Stop::OpenFailed, Failure::LookAtEntry, found.unreadableEntry, found.error);
  if (!found.folderOpened) {
    const std::string& folder = found.unreadableFolder.empty() ? found.shownFolder : found.unreadableFolder;
    stopProgram(Stop::ReadFailed, Failure::ReadFolder, folder.empty() ? std::string(".") : folder, found.error);
  }
  return found;
}

bool takeOpened(const platform::EditTarget& target, std::string_view name, void (*announce)(std::string_view name)) {
  switch (target.outcome) {
    case platform::EditOpen::ForeignLink:
      write("\nSkipped " + visibleText(name) + ": " + target.reason);
      return false;
    case platform::EditOpen::Failed:
    case platform::EditOpen::HeldElsewhere:  // waited for by openWaitingForLease
      announce(name);
      stopProgram(Stop::OpenFailed, Failure::OpenForWriting, name, target.reason);
    case platform::EditOpen::Opened:
      break;
  }
  announce(name);
  return true;
}

platform::SystemPath folderOf(const platform::SearchResult& found, const platform::FoundFile& file) {
  return file.folder == 0 ? found.systemFolder
                          : platform::belowFolder(found.systemFolder, found.folders[file.folder].path);
}

}  // namespace vask
