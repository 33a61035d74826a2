/*
 * Ends the process in one place: exitProcess calls the registered function once, flushes output,
 * restores the terminal, then removes the registered file unless keepAtExit came after the latest
 * removeAtExit.
 */
#include "platform/process.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/raw_process.h"

namespace vask::platform {
namespace {

SystemPath fileToRemove;
bool fileKept = false;
void (*calledAtExit)() = nullptr;

}  // namespace

void removeAtExit(const SystemPath& path) {
  fileToRemove = path;
  fileKept = false;
}

void keepAtExit() {
  fileKept = true;
  if (!fileToRemove.empty()) revealKeptFile(fileToRemove);
}

void callAtExit(void (*atExit)()) { calledAtExit = atExit; }

void exitProcess(int status) {
  if (void (*atExit)() = calledAtExit) {
    calledAtExit = nullptr;  // a stop inside it ends here, not again
    atExit();
  }
  flushOutput();
  restoreTerminal();
  if (!fileToRemove.empty() && !fileKept) removeFile(fileToRemove);
  // _Exit runs no atexit handlers or static destructors, so every step of cleanup must happen
  // above.
  std::_Exit(status);
}

}  // namespace vask::platform
