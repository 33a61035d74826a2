#pragma once
// `vask --undo`: puts back every file the last run changed, as the run's
// record keeps it, after saying what it will take back and asking.
namespace vask {

// Never returns: ends with status 0 when everything was put back (or there
// was nothing to do, or the answer was no), 1 when a file was left because it
// changed since that run, 2 on an error.
[[noreturn]] void undoLastRun(bool answeredYes = false);

}  // namespace vask
