#pragma once
// What the preview says: each file's diff under its header, once the diff is
// finished, and after the last file the counts and warnings in the words the
// run says them (run_report.h).
#include <string_view>

#include "dialogue/job.h"
#include "editor/preview_diff.h"
#include "editor/run_report.h"

namespace vask {

class PreviewReport {
 public:
  explicit PreviewReport(const Job& job) : job_(job) {}

  // Where the diffs are built, one file at a time.
  DiffSpools& spools() { return spools_; }
  RunCounts& counts() { return counts_; }

  // Finishes the file's diff and shows it, counted. decodedFrom: the charset
  // the lines were decoded from, shownIn the one they are shown in; empty for
  // a file shown as its bytes are. leftAsItIs: the run would not write the
  // file (--only-changed), so nothing is shown.
  void show(FileDiff& diff, std::string_view name, std::string_view decodedFrom, std::string_view shownIn,
            bool leftAsItIs = false);

  void writeCountsAndWarnings();

 private:
  const Job& job_;
  DiffSpools spools_;
  RunCounts counts_;
};

}  // namespace vask
