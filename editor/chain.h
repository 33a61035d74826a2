#pragma once
// The chain of files: new files NAME0.TYPE up to NAMEn.TYPE in the folder,
// each holding the text and the marker.
#include <cstdint>
#include <string>

#include "editor/line_end_style.h"

namespace vask {

// The highest number a chain file may have: a longer chain makes the files up
// to it, then stops out of range.
inline constexpr std::int32_t kMaxChainNumber = 99;

// Creates the numbered files, building each name in nameBuffer.
void createChain(std::string& nameBuffer, const InsertLines& insertLines);

}  // namespace vask
