#include "editor/file_search.h"

#include "dialogue/progress.h"
#include "dialogue/stops.h"

namespace vask {

platform::SearchResult findFilesOrStop(const std::string& pattern) {
  startFilesStep("found");
  platform::SearchResult found = platform::findMatchingFiles(pattern, [](std::size_t count) { reportDone(count); });
  endStep();
  if (!found.unreadableEntry.empty())
    stopProgram(Stop::OpenFailed, "Cannot find out what " + found.unreadableEntry + " is: " + found.error);
  if (!found.folderOpened) {
    const std::string& folder = found.unreadableFolder.empty() ? found.shownFolder : found.unreadableFolder;
    stopProgram(Stop::ReadFailed,
                "Cannot read folder " + (folder.empty() ? std::string(".") : folder) + ": " + found.error);
  }
  return found;
}

platform::SystemPath folderOf(const platform::SearchResult& found, const platform::FoundFile& file) {
  return file.folder == 0 ? found.systemFolder
                          : platform::belowFolder(found.systemFolder, found.folders[file.folder].path);
}

}  // namespace vask
