#include "dialogue/job_settings.h"

namespace vask {

namespace {

// Each method's names, as the menu lists it and as --method takes it: the
// one place that pairs them.
struct MethodNames {
  std::string_view menu;
  std::string_view option;
};

MethodNames namesOf(EditMethod method) {
  switch (method) {
    case EditMethod::None:
      return {};
    case EditMethod::InsertAtBeginning:
      return {"Insert in the beginning", "begin"};
    case EditMethod::InsertAtEnd:
      return {"Insert in the end", "end"};
    case EditMethod::InsertIntoPlace:
      return {"Insert into place", "line"};
    case EditMethod::InsertIntoPlaceFromFile:
      return {"Insert into place (use file)", "line-from-file"};
    case EditMethod::InsertFromTo:
      return {"Insert into place from/to", "region"};
    case EditMethod::ReplaceFiles:
      return {"Replace files", "replace"};
    case EditMethod::CreateChain:
      return {"Create chain of files", "chain"};
  }
  return {};
}

}  // namespace

std::string_view methodName(EditMethod method) { return namesOf(method).menu; }

std::string_view methodOptionName(EditMethod method) { return namesOf(method).option; }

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
