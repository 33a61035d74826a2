#pragma once
// The chain of files: new files NAME0.TYPE up to NAMEn.TYPE in the folder,
// each holding the text and the marker.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/job.h"
#include "editor/line_end_style.h"

namespace vask {

// The highest number a chain file may have: a longer chain makes the files up
// to it, then stops out of range.
inline constexpr std::int32_t kMaxChainNumber = 99;

// What each chain file holds: CR LF, whatever a file of the same name held.
std::array<std::string_view, 2> chainFilePieces(const InsertLines& insertLines);

// The name of the chain file of that number, built in nameBuffer.
void buildChainFileName(std::string& nameBuffer, const Job& job, std::int64_t number);

// Creates the numbered files, building each name in nameBuffer; returns how
// many it wrote.
std::uint64_t createChain(std::string& nameBuffer, const Job& job, const InsertLines& insertLines);

}  // namespace vask
