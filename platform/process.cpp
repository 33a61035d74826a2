#include "platform/process.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/raw_process.h"

namespace vask::platform {
namespace {

SystemPath fileToRemove;
bool fileKept = false;

}  // namespace

void removeAtExit(const SystemPath& path) {
  fileToRemove = path;
  fileKept = false;
}

void keepAtExit() {
  fileKept = true;
  if (!fileToRemove.empty()) revealKeptFile(fileToRemove);
}

void exitProcess(int status) {
  flushOutput();
  restoreTerminal();
  if (!fileToRemove.empty() && !fileKept) removeFile(fileToRemove);
  std::_Exit(status);
}

}  // namespace vask::platform
