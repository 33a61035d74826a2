#pragma once
// At every start, before anything else: a run or an undo that did not end (a
// kill, a crash, a closed window, a machine that stopped) may have left the
// file it was writing half written. That file is put back to its old content
// from the record, and one line says so; files that hold their new content
// stay edited, and the record then serves --undo as usual. A record another
// vask holds locked belongs to a run still going and is left alone.
namespace vask {

void repairCutOffRuns();

}  // namespace vask
