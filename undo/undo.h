#pragma once
// `vask --undo`: puts back every file the last run changed, as the run's
// record keeps it, after saying what it will take back and asking.
namespace vask {

// Never returns; how it ends, and with which status, is the manual's EXIT
// STATUS (`vask --undo`).
[[noreturn]] void undoLastRun(bool answeredYes = false);

}  // namespace vask
