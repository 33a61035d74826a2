/*
 * Defines the process's one settings record, starting with file type "txt".
 */
#include "dialogue/job_settings.h"

namespace vask {

JobSettings makeDefaultSettings() {
  JobSettings settings;
  settings.fileType.assign("txt");
  return settings;
}

JobSettings jobSettings = makeDefaultSettings();

}  // namespace vask
