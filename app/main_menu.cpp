#include "app/main_menu.h"

#include "dialogue/console_conventions.h"
#include "dialogue/dialogues.h"
#include "dialogue/job_settings.h"
#include "editor/batch_run.h"

namespace vask {
namespace {

constexpr std::string_view kMainMenu =
    "\n\t\t\tMERO Vask\n\nGreetings! What do you want to do?\n1. Change filetype\n2. Change directory\n"
    "3. Change method \n4. Change text to insert\n5. Add/Change files\n";

}  // namespace

void mainMenuLoop(const RunChoices& choices) {
  // The method starts as None, or as --method chose it.
  for (;;) {
    write(kMainMenu);
    switch (readCharacter()) {
      case '1':
        promptFileType();
        break;
      case '2':
        promptDirectory();
        break;
      case '3':
        chooseMethod();
        break;
      case '4':
        chooseTextSource();
        break;
      case '5':
        runBatch(jobOf(jobSettings, choices));
        // Told yes, the run read no answer whose line end is left to drop.
        if (choices.yes) continue;
        break;
      case '~':
        stopProgram(Stop::Farewell);
      default:
        write("\nPlease, try again. To exit ~\n");
        break;
    }
    discardOneCharacter();
  }
}

}  // namespace vask
