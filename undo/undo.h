#pragma once
// `vask --undo`: puts back every file the last run changed, as the run's
// record keeps it, after saying what it will take back and asking.
namespace vask {

// Never returns; how it ends, and with which status, is the manual's EXIT
// STATUS (`vask --undo`). answeredYes: --yes; readsNoInput: --batch, where
// the files that cannot be put back stay in the record, unasked.
[[noreturn]] void undoLastRun(bool answeredYes = false, bool readsNoInput = false);

}  // namespace vask
