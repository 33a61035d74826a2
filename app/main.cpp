#include <new>
#include <optional>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/option_presets.h"
#include "dialogue/job.h"
#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/batch_run.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_help.h"
#include "undo/repair.h"
#include "undo/show.h"
#include "undo/undo.h"

namespace {

// --batch: the one run, then the process ends; no menu comes back.
[[noreturn]] void runAlone(const vask::RunChoices& choices) {
  vask::hideProgress();
  vask::runBatch(vask::jobOf(vask::jobSettings, choices));
  vask::stopProgram(vask::Stop::RunDone);
}

}  // namespace

int main(int argumentCount, char** arguments) {
  // First of all: a closed standard descriptor would otherwise be taken by
  // the next file opened, and the program would read or write that file.
  if (!vask::platform::reopenClosedStandardDescriptors())
    vask::stopProgram(vask::Stop::OpenFailed, vask::kNoNullDeviceLine);
  try {
    vask::ParsedArguments parsed = vask::parseArguments(vask::platform::programArguments(argumentCount, arguments));
    if (parsed.answered) return *parsed.answered;
    const vask::CommandLine& line = parsed.line;
    if (std::optional<int> refused = vask::refusedOptions(line)) return *refused;
    vask::platform::installStopSignalHandlers();
    vask::repairCutOffRuns();
    vask::platform::removeScratchFilesLeftBehind();
    switch (line.action) {
      case vask::Action::Undo:
        vask::undoLastRun(line.choices.yes, line.choices.batch);
      case vask::Action::Show:
        vask::showLastRun();
      case vask::Action::Menus:
        break;
    }
    vask::presetSettings(line);
    if (line.choices.batch) runAlone(line.choices);
    vask::mainMenuLoop(line.choices);
  } catch (const std::bad_alloc&) {
    // A stop like any failure: the output so far is shown and the scratch
    // file removed. Nothing is allocated while a file is partly written (the
    // write-over works in fixed buffers), so it never holds the only copy of
    // a file's new content here. The stop itself allocates nothing.
    vask::stopProgram(vask::Stop::OutOfMemory);
  }
}
