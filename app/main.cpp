#include <new>
#include <optional>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "dialogue/stops.h"
#include "platform/process.h"
#include "undo/repair.h"
#include "undo/show.h"
#include "undo/undo.h"

int main(int argumentCount, char** arguments) {
  // First of all: a closed standard descriptor would otherwise be taken by
  // the next file opened, and the program would read or write that file.
  if (!vask::platform::reopenClosedStandardDescriptors())
    vask::stopProgram(vask::Stop::OpenFailed, "Cannot open /dev/null for a closed standard input or output.");
  try {
    if (std::optional<int> status = vask::answerArguments(argumentCount, arguments)) return *status;
    vask::platform::installStopSignalHandlers();
    vask::repairCutOffRuns();
    if (vask::asksForUndo(argumentCount, arguments)) vask::undoLastRun();
    if (vask::asksForShow(argumentCount, arguments)) vask::showLastRun();
    vask::mainMenuLoop({.preview = vask::asksForPreview(argumentCount, arguments)});
  } catch (const std::bad_alloc&) {
    // A stop like any failure: the output so far is shown and the scratch
    // file removed. Nothing is allocated while a file is partly written (the
    // write-over works in fixed buffers), so it never holds the only copy of
    // a file's new content here. The stop itself allocates nothing.
    vask::stopProgram(vask::Stop::OutOfMemory);
  }
}
