/*
 * Picks the fragment a method searches for, and writes the preview's summary: counts of files,
 * changes and lines, a replacement count for the methods that search, then warnings. writeTotals
 * words the file count differently when a chain is created. writeWarnings names regions that run
 * to a file's end, a fragment no line equals, the whole overwrite of Replace files, a chain cut at
 * kMaxChainNumber, and a folder typed without a final separator.
 */
#include "editor/preview_totals.h"

#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/visible_text.h"
#include "editor/chain.h"
#include "platform/directory.h"
#include "platform/system_path.h"

namespace vask {
namespace {

// Singular only for exactly 1: count(1, "line", "lines") gives "1 line", count(0, ...) gives "0
// lines".
std::string count(std::uint64_t number, std::string_view one, std::string_view many) {
  return std::to_string(number) + " " + std::string(number == 1 ? one : many);
}

}  // namespace

std::optional<std::string_view> soughtFragment(const Job& job) {
  switch (job.method) {
    // Both in-place methods search for their replace fragment, InsertFromTo for its from fragment.
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      return job.replaceFragment;
    case EditMethod::InsertFromTo:
      return job.fromFragment;
    case EditMethod::None:
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertAtEnd:
    case EditMethod::ReplaceFiles:
    case EditMethod::CreateChain:
      return std::nullopt;
  }
  // Reached only for a method value outside the listed cases.
  return std::nullopt;
}

void writeTotals(const Job& job, const Totals& totals) {
  const EditMethod method = job.method;
  write("\n\n");
  if (method == EditMethod::CreateChain) {
    write("Chain files: " + std::to_string(totals.found) + ", of which " + std::to_string(totals.existing) +
          " already there would be written over\n");
  } else {
    write("Files found: " + std::to_string(totals.found) + "\n");
  }
  write("Files that would change: " + std::to_string(totals.changing) + "\n");
  write("Lines removed: " + std::to_string(totals.removedLines) +
        ", lines added: " + std::to_string(totals.addedLines) + "\n");
  // The same textInsertions total is worded as lines for the in-place methods and as regions for
  // InsertFromTo; the other methods do not show it.
  if (method == EditMethod::InsertIntoPlace || method == EditMethod::InsertIntoPlaceFromFile)
    write("Lines replaced: " + std::to_string(totals.textInsertions) + "\n");
  if (method == EditMethod::InsertFromTo) write("Regions replaced: " + std::to_string(totals.textInsertions) + "\n");
}

void writeWarnings(const Job& job, const Totals& totals) {
  const EditMethod method = job.method;
  // Only the files kept in regionsToEnd are named; the rest are summed into one more warning.
  for (const RegionToEnd& region : totals.regionsToEnd)
    write("Warning: in " + visibleText(region.name) +
          " the last \"from\" line has no \"to\" line after it: the region runs to the end of the file, and " +
          count(region.lines, "line", "lines") + " after the \"from\" line would go.\n");
  if (totals.moreRegionsToEnd > 0)
    write("Warning: the same in " + count(totals.moreRegionsToEnd, "more file", "more files") + ".\n");
  // Only when files were found yet no line equaled the fragment; the near matches are counted,
  // which may be 0.
  if (std::optional<std::string_view> fragment = soughtFragment(job);
      fragment && totals.found > 0 && totals.textInsertions == 0) {
    write(std::string("Warning: no line in any file equals the ") +
          (method == EditMethod::InsertFromTo ? "\"from\" fragment \"" : "fragment \"") + visibleText(*fragment) +
          "\"; " + count(totals.nearMatches, "line equals", "lines equal") + " it but for case or spaces around it.\n");
  }
  if (method == EditMethod::ReplaceFiles && totals.found > 0)
    write("Warning: \"Replace files\" writes over every file whole: after it, " +
          count(totals.found, "file holds", "files hold") + " only the text and the marker, whatever " +
          (totals.found == 1 ? "it" : "they") + " held before.\n");
  // The number named is the first one past the cap, the one where the chain stops.
  if (job.chainCount > kMaxChainNumber && method == EditMethod::CreateChain)
    write("Warning: the chain stops at number " + std::to_string(kMaxChainNumber + 1) +
          " (Out of range), after the files above.\n");
  const std::string_view folder = job.directory;
  // Only a non-empty folder that ends in neither '/' nor '\' and names an existing folder: a typed
  // "src" that is a folder gets the hint to type "src/".
  if (!folder.empty() && !folder.ends_with('/') && !folder.ends_with('\\') &&
      platform::namesFolder(platform::toSystemPath(folder))) {
    const std::string shownFolder = visibleText(folder);
    write("Warning: the folder " + shownFolder +
          " is typed without a final separator, so it starts the names searched for (" + shownFolder + "*." +
          visibleText(fileTypesText(job)) + "); type " + shownFolder + "/ for the files in it.\n");
  }
}

}  // namespace vask
