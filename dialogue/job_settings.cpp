#include "dialogue/job_settings.h"

namespace vask {

std::string_view methodName(EditMethod method) {
  switch (method) {
    case EditMethod::None:
      return {};
    case EditMethod::InsertAtBeginning:
      return "Insert in the beginning";
    case EditMethod::InsertAtEnd:
      return "Insert in the end";
    case EditMethod::InsertIntoPlace:
      return "Insert into place";
    case EditMethod::InsertIntoPlaceFromFile:
      return "Insert into place (use file)";
    case EditMethod::InsertFromTo:
      return "Insert into place from/to";
    case EditMethod::ReplaceFiles:
      return "Replace files";
    case EditMethod::CreateChain:
      return "Create chain of files";
  }
  return {};
}

JobSettings makeDefaultSettings() {
  JobSettings settings;
  settings.fileType.assign("txt");
  return settings;
}

JobSettings jobSettings = makeDefaultSettings();

}  // namespace vask
