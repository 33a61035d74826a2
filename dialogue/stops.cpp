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

void stopProgram(Stop stop, Failure failure, std::string_view name, std::string_view reason) {
  FailureText text = failureText(failure);
  std::string line(text.beforeName);
  line += name;
  line += text.beforeReason;
  line += reason;
  stopProgram(stop, line);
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
  if (platform::pendingStopSignal() != 0) stopForSignal();
}

}  // namespace vask
