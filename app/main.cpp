#include "app/main_menu.h"
#include "platform/process.h"

int main() {
  vask::platform::installStopSignalHandlers();
  vask::mainMenuLoop();
}
