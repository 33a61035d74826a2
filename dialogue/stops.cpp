#include "dialogue/stops.h"

#include <string>

#include "platform/console.h"
#include "platform/process.h"

namespace vask {

void stopProgram(Stop stop) { stopProgramThenSay(stop, {}); }

void stopProgram(Stop stop, std::string_view lineBefore) {
  platform::writeOutput("\n");
  platform::writeOutput(lineBefore);
  platform::writeOutput("\n");
  stopProgram(stop);
}

void stopProgramThenSay(Stop stop, std::string_view textAfter) {
  StopText text = stopText(stop);
  platform::writeOutput(text.message);
  platform::writeOutput(textAfter);
  platform::exitProcess(text.status);
}

void stopForSignal() {
  platform::writeOutput(kInterruptedMessage);
  platform::exitProcess(platform::stopExitStatus());
}

void stopIfInterrupted() {
  if (platform::stopRequested()) stopForSignal();
}

}  // namespace vask
