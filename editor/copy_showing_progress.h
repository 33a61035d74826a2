#pragma once
// Copying a range of one file into another a step at a time, telling the
// progress of the step in hand how far it has got after each, so that the
// copy of a large file is seen to move on a terminal.
#include <cstdint>

#include "platform/files.h"

namespace vask {

// Copies length bytes of from at fromOffset to to at toOffset; done, the
// bytes of the step so far, grows by what was copied and is reported. False
// when the copy failed or from ended sooner.
bool copyShowingProgress(const platform::OpenFile& from, std::uint64_t fromOffset, const platform::OpenFile& to,
                         std::uint64_t toOffset, std::uint64_t length, std::uint64_t& done);

}  // namespace vask
