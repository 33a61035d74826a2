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

void stopForSignal(int signalNumber) {
  platform::writeOutput(kInterruptedMessage);
  platform::exitProcess(kStatusSignalBase + signalNumber);
}

void stopIfInterrupted() {
  int signalNumber = platform::pendingStopSignal();
  if (signalNumber != 0) stopForSignal(signalNumber);
}

}  // namespace vask
