/*
 * Turns what a run or its preview gathered into the lines it writes. addFindings and addLeftOut
 * fill a RunCounts one file at a time; for each warning they name at most ten files and only count
 * the rest. writeCounts, writeFoundWarnings and writeSettingWarnings then write from those counts,
 * and Tense picks between "would" wording and past-tense wording. The method's row decides which
 * counts appear and whether a fragment is sought at all.
 */
#include "editor/run_report.h"

#include <algorithm>

#include "dialogue/console_conventions.h"
#include "dialogue/visible_text.h"
#include "editor/chain.h"
#include "editor/file_search.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/system_path.h"

namespace vask {
namespace {

// The number of files a warning names; files beyond it are only counted in moreRegionsToEnd or
// moreNearFiles.
constexpr std::size_t kNamedFiles = 10;

// count(1, "file", "files") gives "1 file", and count(3, ...) gives "3 files"; zero takes the
// plural, as in "0 files".
std::string count(std::uint64_t number, std::string_view one, std::string_view many) {
  return std::to_string(number) + " " + std::string(number == 1 ? one : many);
}

std::string fragmentNamed(const Job& job, std::string_view fragment) {
  // A from/to method seeks its "from" fragment, so the warning says which fragment it means.
  const bool region = methodRow(job.method).takes == MethodTakes::FromTo;
  return std::string(region ? "the \"from\" fragment \"" : "the fragment \"") + visibleText(fragment) + "\"";
}

void writeNearFile(const Job& job, std::string_view fragment, const NamedNearLines& file) {
  const std::string name = visibleText(file.name);
  std::string line = "Warning: " + count(file.lines.count, "line equals ", "lines equal ") +
                     fragmentNamed(job, fragment) + " but for case or spaces around it: ";
  // Only the first NearLines::kNamed line numbers are named. With 7 lines and 3 named, the text
  // reads "a:1, a:4, a:9 and 4 more".
  const std::uint64_t named = std::min<std::uint64_t>(file.lines.count, NearLines::kNamed);
  for (std::uint64_t i = 0; i < named; ++i)
    line += (i > 0 ? ", " : "") + name + ":" + std::to_string(file.lines.first[i]);
  if (file.lines.count > named) line += " and " + std::to_string(file.lines.count - named) + " more";
  write(line + ".\n");
}

// A folder the user most likely meant as one: a folder's name, or one
// ending in "**", typed without the separator that would make it the folder
// searched; it is then the start of the names.
bool typedWithoutSeparator(std::string_view folder) {
  // An empty folder, or one already ending in either separator, is searched as a folder and needs
  // no warning.
  if (folder.empty() || folder.ends_with('/') || folder.ends_with('\\')) return false;
  // A bare "**" is flagged without asking the file system.
  if (folder == "**") return true;
  if (folder.ends_with("/**") || folder.ends_with("\\**")) {
    folder.remove_suffix(2);
    return platform::namesFolder(platform::toSystemPath(folder));
  }
  return platform::namesFolder(platform::toSystemPath(folder));
}

}  // namespace

bool saysCounts(const Job& job) {
  return job.choices.batch || job.choices.fromCommandLine || platform::outputIsTerminal();
}

// Insertions and near lines are summed over all files, but only files with something to warn about
// take a place in the named lists.
void addFindings(RunCounts& counts, std::string_view name, const RewriteFindings& findings) {
  counts.textInsertions += findings.textInsertions;
  counts.nearLines += findings.nearLines.count;
  if (findings.linesToEnd > 0) {
    if (counts.regionsToEnd.size() < kNamedFiles) {
      counts.regionsToEnd.push_back({std::string(name), findings.linesToEnd});
    } else {
      ++counts.moreRegionsToEnd;
    }
  }
  if (findings.nearLines.count > 0) {
    if (counts.nearFiles.size() < kNamedFiles) {
      counts.nearFiles.push_back({std::string(name), findings.nearLines});
    } else {
      ++counts.moreNearFiles;
    }
  }
}

std::optional<std::string_view> soughtFragment(const Job& job) {
  const MethodTakes takes = methodRow(job.method).takes;
  if (takesFragment(takes)) return job.replaceFragment;
  if (takes == MethodTakes::FromTo) return job.fromFragment;
  return std::nullopt;
}

void addLeftOut(RunCounts& counts, const platform::SearchResult& found, Tense tense) {
  // With nothing left out, counts.leftOut stays empty, and writeCounts skips the whole left-out
  // block.
  if (found.leftOutFolders + found.leftOutFiles == 0) return;
  counts.leftOut = leftOutByGitignoreLine(found);
  counts.leftOutCount = found.leftOutFolders + found.leftOutFiles;
  // The preview names them, as many as a warning names files.
  if (tense == Tense::Preview) {
    // The same limit of ten that kNamedFiles sets for warnings.
    const std::size_t named = std::min<std::size_t>(found.leftOutNames.size(), 10);
    counts.leftOutNames.assign(found.leftOutNames.begin(), found.leftOutNames.begin() + static_cast<long>(named));
  }
}

void writeCounts(const Job& job, const RunCounts& counts, Tense tense) {
  const MethodCounts counted = methodRow(job.method).counts;
  const bool chain = counted == MethodCounts::ChainFiles;
  const bool preview = tense == Tense::Preview;
  if (!chain) {
    write("Files found: " + std::to_string(counts.found) + "\n");
    if (counts.skippedBinary > 0)
      write("Skipped: " + count(counts.skippedBinary, "binary file", "binary files") + "\n");
    if (!counts.leftOut.empty()) {
      write(counts.leftOut + "\n");
      for (const std::string& name : counts.leftOutNames) write("  " + visibleText(name) + "\n");
      // The "and N more" line appears only below names, so only a preview shows it: 14 left out
      // with 10 named gives "and 4 more". A real run shows just the count line.
      if (counts.leftOutCount > counts.leftOutNames.size() && !counts.leftOutNames.empty())
        write("  and " + std::to_string(counts.leftOutCount - counts.leftOutNames.size()) + " more\n");
    }
  } else if (preview) {
    write("Chain files: " + std::to_string(counts.found) + ", of which " + std::to_string(counts.existing) +
          " already there would be written over\n");
  } else {
    write("Chain files: " + std::to_string(counts.changed) + "\n");
  }
  // Removed and added line counts are gathered only by the preview, so only the preview shows
  // them.
  if (preview) {
    write("Files that would change: " + std::to_string(counts.changed) + "\n");
    write("Lines removed: " + std::to_string(counts.removedLines) +
          ", lines added: " + std::to_string(counts.addedLines) + "\n");
  } else if (!chain) {
    write("Files changed: " + std::to_string(counts.changed) + "\n");
  }
  // Files and ChainFiles methods replace no lines or regions, so they get no further line.
  switch (counted) {
    case MethodCounts::LinesReplaced:
      write("Lines replaced: " + std::to_string(counts.textInsertions) + "\n");
      break;
    case MethodCounts::RegionsReplaced:
      write("Regions replaced: " + std::to_string(counts.textInsertions) + "\n");
      break;
    case MethodCounts::Files:
    case MethodCounts::ChainFiles:
      break;
  }
}

void writeFoundWarnings(const Job& job, const RunCounts& counts, Tense tense) {
  const bool preview = tense == Tense::Preview;
  for (const NamedRegion& region : counts.regionsToEnd)
    write("Warning: in " + visibleText(region.name) +
          (preview ? " the last \"from\" line has no" : " the last \"from\" line had no") +
          " \"to\" line after it: the region " + (preview ? "runs" : "ran") + " to the end of the file, and " +
          count(region.lines, "line", "lines") + " after the \"from\" line " + (preview ? "would go" : "went") + ".\n");
  if (counts.moreRegionsToEnd > 0)
    write("Warning: the same in " + count(counts.moreRegionsToEnd, "more file", "more files") + ".\n");
  const std::optional<std::string_view> fragment = soughtFragment(job);
  if (!fragment) return;
  // A fragment that no line equals is reported only when files were found, with the near-equal
  // count as a hint at what was meant.
  if (counts.found > 0 && counts.textInsertions == 0)
    write("Warning: no line in any file equals " + fragmentNamed(job, *fragment) + "; " +
          count(counts.nearLines, "line equals", "lines equal") + " it but for case or spaces around it.\n");
  for (const NamedNearLines& file : counts.nearFiles) writeNearFile(job, *fragment, file);
  if (counts.moreNearFiles > 0)
    write("Warning: the same in " + count(counts.moreNearFiles, "more file", "more files") + ".\n");
}

void writeSettingWarnings(const Job& job, Tense tense, std::optional<std::uint64_t> found) {
  const MethodRewrite rewrite = methodRow(job.method).rewrite;
  // An unknown count (nullopt) still warns, because value_or gives 1; a known count of zero writes
  // nothing.
  if (rewrite == MethodRewrite::WholeFile && found.value_or(1) > 0) {
    if (found) {
      write("Warning: \"Replace files\" writes over every file whole: after it, " +
            count(*found, "file holds", "files hold") + " only the text and the marker, whatever " +
            (*found == 1 ? "it" : "they") + " held before.\n");
    } else {
      write(
          "Warning: \"Replace files\" writes over every file whole: after it, each file found holds only the text "
          "and the marker, whatever it held before.\n");
    }
  }
  // Past kMaxChainNumber, a run names the numbered range it wrote, while a preview points back at
  // the files it has already listed.
  if (job.chainCount > kMaxChainNumber && rewrite == MethodRewrite::ChainFiles)
    write("Warning: the chain stops at number " + std::to_string(kMaxChainNumber + 1) + " (Out of range), after " +
          (tense == Tense::Preview ? "the files above" : "the files numbered 0 to " + std::to_string(kMaxChainNumber)) +
          ".\n");
  const std::string_view folder = job.directory;
  // A folder "src" that names a folder is searched as the start of names, such as "src*.txt", so
  // the warning suggests "src/".
  if (typedWithoutSeparator(folder)) {
    const std::string shownFolder = visibleText(folder);
    write("Warning: the folder " + shownFolder +
          " is typed without a final separator, so it starts the names searched for (" + shownFolder + "*." +
          visibleText(fileTypesText(job)) + "); type " + shownFolder + "/ for the files in it.\n");
  }
}

}  // namespace vask
