#pragma once
// Everything the user has set through the dialogue. One record for the whole
// process, never saved: every run uses what it holds at that moment.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/fixed_text.h"
#include "dialogue/methods.h"

namespace vask {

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
