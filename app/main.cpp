#include <optional>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "platform/process.h"

int main(int argumentCount, char** arguments) {
  if (std::optional<int> status = vask::answerArguments(argumentCount, arguments)) return *status;
  vask::platform::installStopSignalHandlers();
  vask::mainMenuLoop();
}
