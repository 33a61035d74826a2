#pragma once
// Everything the user has set through the dialogue. One record for the whole
// process, never saved: every run uses what it holds at that moment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/fixed_text.h"

namespace vask {

enum class EditMethod : std::int32_t {
  None = 0,
  InsertAtBeginning = 1,
  InsertAtEnd = 2,
  InsertIntoPlace = 3,
  InsertIntoPlaceFromFile = 4,
  InsertFromTo = 5,
  ReplaceFiles = 6,
  CreateChain = 7,
};

// The method's name as the method menu lists it ("Insert in the beginning");
// empty for None.
std::string_view methodName(EditMethod method);

// The method's name as --method takes it ("begin"); empty for None.
std::string_view methodOptionName(EditMethod method);

// The method --method names, by its option name or its menu digit.
std::optional<EditMethod> methodNamed(std::string_view name);

inline constexpr std::size_t kTextCapacity = 10240;

struct JobSettings {
  FixedText<5> fileType;      // without a leading dot
  FixedText<1024> directory;  // glued in front of names as typed
  FixedText<kTextCapacity> insertText;
  FixedText<20> chainName;
  FixedText<kTextCapacity> replaceFragment;
  std::vector<std::string> moreFileTypes;  // after fileType, from a list given as an option
  FixedText<1024> fromFragment;
  FixedText<1024> toFragment;
  std::int32_t chainCount = 0;
  EditMethod method = EditMethod::None;
};

JobSettings makeDefaultSettings();

extern JobSettings jobSettings;

}  // namespace vask
