/*
 * Finishes each file's diff, adds its findings and line counts to counts_, and writes its header
 * and spooled hunks out only when the file changed and would be written; the totals and warnings
 * come after the last file.
 */
#include "editor/preview_report.h"

#include <string>

#include "dialogue/console_conventions.h"
#include "dialogue/visible_text.h"
#include "editor/shown_charset.h"

namespace vask {

void PreviewReport::show(FileDiff& diff, std::string_view name, std::string_view decodedFrom, std::string_view shownIn,
                         bool leftAsItIs) {
  diff.finish();
  const DiffTotals& file = diff.totals();
  RewriteFindings findings{.textInsertions = file.textInsertions, .linesToEnd = 0, .nearLines = file.nearLines};
  const bool region = methodRow(job_.method).rewrite == MethodRewrite::Region;
  // Lines to the end count only for a Region rule whose last text kept nothing after it.
  if (region && file.textInsertions > 0 && file.nothingKeptAfterLastText)
    findings.linesToEnd = file.linesGoneAfterLastText;
  addFindings(counts_, name, findings);
  // A file left as it is still has its findings counted, but not its lines, and its spooled diff
  // is dropped.
  if (leftAsItIs) {
    spools_.file.clear();
    return;
  }
  counts_.removedLines += file.removedLines;
  counts_.addedLines += file.addedLines;
  if (!file.changed) return;
  ++counts_.changed;
  const std::string shownName = visibleText(name);
  // The header is preceded by shownOtherwise's note on the charsets and on a name shown otherwise
  // than it is.
  write(shownOtherwise(decodedFrom, shownIn, file, shownName != name));
  write("\n--- " + shownName + "\n+++ " + shownName + "\n");
  spools_.file.writeOutAndClear();
}

void PreviewReport::writeCountsAndWarnings() {
  write("\n\n");
  writeCounts(job_, counts_, Tense::Preview);
  writeFoundWarnings(job_, counts_, Tense::Preview);
  writeSettingWarnings(job_, Tense::Preview, counts_.found);
}

}  // namespace vask
