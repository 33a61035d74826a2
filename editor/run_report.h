#pragma once
// What a run did, or its preview would do, in the words both say it: the
// counts after the files; the warnings about what was found in them (a
// region with no "to" line, lines that nearly equal the fragment, a
// fragment that no line equals); and those the settings alone call for
// ("Replace files", a chain past 99, a folder typed without its final
// separator). Each line ends with its line end.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/job.h"
#include "editor/line_rewrite.h"
#include "editor/near_match.h"
#include "platform/directory.h"

namespace vask {

enum class Tense { Preview, Run };

// Whether a run says its counts and warnings: at a terminal, or when it was
// started with options. A run driven through a pipe by the menus alone
// prints what it always printed.
bool saysCounts(const Job& job);

struct NamedRegion {
  std::string name;
  std::uint64_t lines;
};
struct NamedNearLines {
  std::string name;
  NearLines lines;
};

struct RunCounts {
  std::uint64_t found = 0;
  std::uint64_t skippedBinary = 0;  // binary files passed over, not among those found
  std::uint64_t changed = 0;
  std::uint64_t existing = 0;  // chain files there already, written over
  // Lines as a diff counts them: the preview's only.
  std::uint64_t removedLines = 0;
  std::uint64_t addedLines = 0;
  std::uint64_t textInsertions = 0;
  std::uint64_t nearLines = 0;
  // The first files named in a warning; more are counted.
  std::vector<NamedRegion> regionsToEnd;
  std::uint64_t moreRegionsToEnd = 0;
  std::vector<NamedNearLines> nearFiles;
  std::uint64_t moreNearFiles = 0;
  // What a tree's .gitignore files left out: the count line, and in the
  // preview the first names. Empty when nothing was.
  std::string leftOut;
  std::vector<std::string> leftOutNames;
  std::size_t leftOutCount = 0;  // folders and files, named or not
};

// Takes in what the search left out by .gitignore.
void addLeftOut(RunCounts& counts, const platform::SearchResult& found, Tense tense);

// What one file's rewrite found, added in under its name.
void addFindings(RunCounts& counts, std::string_view name, const RewriteFindings& findings);

// The fragment whose lines a run looks for (for a region, the "from" one):
// without a line equal to it, a run changes nothing but the marker.
std::optional<std::string_view> soughtFragment(const Job& job);

void writeCounts(const Job& job, const RunCounts& counts, Tense tense);
void writeFoundWarnings(const Job& job, const RunCounts& counts, Tense tense);
// found: how many files "Replace files" writes over, when known.
void writeSettingWarnings(const Job& job, Tense tense, std::optional<std::uint64_t> found);

}  // namespace vask
