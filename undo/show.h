#pragma once
// `vask --show`: what the newest run not taken back changed (the run
// `vask --undo` would take back): its time, folder, file type and method, then
// each file's change as a unified diff, as a preview shows it, rebuilt from
// the record and the file as it is now. A file that no longer holds what the
// run wrote in it is named and not shown. Nothing is written: no file, no
// record, no state folder.
namespace vask {

// Never returns; how it ends, and with which status, is the manual's EXIT
// STATUS (`vask --show`).
[[noreturn]] void showLastRun();

}  // namespace vask
