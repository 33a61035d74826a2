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

std::string_view methodOptionName(EditMethod method) {
  switch (method) {
    case EditMethod::None:
      return {};
    case EditMethod::InsertAtBeginning:
      return "begin";
    case EditMethod::InsertAtEnd:
      return "end";
    case EditMethod::InsertIntoPlace:
      return "line";
    case EditMethod::InsertIntoPlaceFromFile:
      return "line-from-file";
    case EditMethod::InsertFromTo:
      return "region";
    case EditMethod::ReplaceFiles:
      return "replace";
    case EditMethod::CreateChain:
      return "chain";
  }
  return {};
}

std::optional<EditMethod> methodNamed(std::string_view name) {
  for (int value = 1; value <= 7; ++value) {
    const auto method = static_cast<EditMethod>(value);
    if (name == methodOptionName(method) || (name.size() == 1 && name[0] == '0' + value)) return method;
  }
  return std::nullopt;
}

JobSettings makeDefaultSettings() {
  JobSettings settings;
  settings.fileType.assign("txt");
  return settings;
}

JobSettings jobSettings = makeDefaultSettings();

}  // namespace vask
