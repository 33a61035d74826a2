/*
 * Runs the search a run begins with as a shown step that counts the files found, and stops the
 * process on the failures it reports: an unreadable .gitignore, an entry whose kind cannot be
 * learned, or a folder that could not be opened. The other functions give the run and its preview
 * the same wording for what .gitignore left out, for a file skipped or opened, and the same folder
 * for the record.
 */
#include "editor/file_search.h"

#include <vector>

#include "dialogue/console_conventions.h"
#include "dialogue/progress.h"
#include "dialogue/progress_text.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"

namespace vask {

platform::SearchResult findFilesOrStop(const std::string& pattern, const Job& job) {
  platform::SearchOptions options;
  options.honourGitignore = job.choices.honourIgnoreFiles;
  // The first type is the pattern's; the others are looked for beside it.
  for (std::size_t index = 1; index < job.fileTypes.size(); ++index)
    options.moreNamePatterns.push_back("*." + job.fileTypes[index]);
  startFilesStep("found");
  platform::SearchResult found = platform::findMatchingFiles(
      pattern, [](std::size_t count) { reportDone(count); }, options);
  endStep();
  // The checks go in this order, so when several failures are reported, an unreadable ignore file
  // is the one named, then an entry, then the folder.
  if (!found.unreadableIgnoreFile.empty())
    stopProgram(Stop::ReadFailed, Failure::Read, found.unreadableIgnoreFile, found.error);
  if (!found.unreadableEntry.empty())
    stopProgram(Stop::OpenFailed, Failure::LookAtEntry, found.unreadableEntry, found.error);
  if (!found.folderOpened) {
    // The folder the failure names is preferred to the one shown; an empty name means the current
    // folder, shown as ".".
    const std::string& folder = found.unreadableFolder.empty() ? found.shownFolder : found.unreadableFolder;
    stopProgram(Stop::ReadFailed, Failure::ReadFolder, folder.empty() ? std::string(".") : folder, found.error);
  }
  return found;
}

namespace {

// For example, counted(1, "file", "files") gives "1 file" and a count of 2 gives "2 files", the
// number written by withThousands.
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::string(withThousands(count).view()) + ' ' + std::string(count == 1 ? one : many);
}

}  // namespace

std::string leftOutByGitignoreLine(const platform::SearchResult& found) {
  return "Left out by .gitignore: " + counted(found.leftOutFolders, "folder", "folders") + ", " +
         counted(found.leftOutFiles, "file", "files");
}

bool takeOpened(const platform::EditTarget& target, std::string_view name, void (*announce)(std::string_view name)) {
  switch (target.outcome) {
    case platform::EditOpen::ForeignLink:
      write("\nSkipped " + visibleText(name) + ": " + target.reason);
      return false;
    case platform::EditOpen::Failed:
    case platform::EditOpen::HeldElsewhere:  // waited for by openWaitingForLease
      // The file is announced before the stop, so the failure follows its "Working on" line.
      announce(name);
      stopProgram(Stop::OpenFailed, Failure::OpenForWriting, name, target.reason);
    case platform::EditOpen::Opened:
      break;
  }
  announce(name);
  return true;
}

void sayBinarySkipped(std::string_view name) { write("\nSkipped " + visibleText(name) + ": a binary file"); }

platform::SystemPath folderOf(const platform::SearchResult& found, const platform::FoundFile& file) {
  // Folder index 0 stands for the search's own folder; any other names a path below it.
  return file.folder == 0 ? found.systemFolder
                          : platform::belowFolder(found.systemFolder, found.folders[file.folder].path);
}

}  // namespace vask
