/*
 * Copies in steps of at most 16 MiB through platform::copyRange, adding each step's count to done
 * and reporting it, so the shown progress moves between steps; the first step that fails ends the
 * copy with false.
 */
#include "editor/copy_showing_progress.h"

#include <algorithm>

#include "dialogue/progress.h"

namespace vask {

bool copyShowingProgress(const platform::OpenFile& from, std::uint64_t fromOffset, const platform::OpenFile& to,
                         std::uint64_t toOffset, std::uint64_t length, std::uint64_t& done) {
  constexpr std::uint64_t kStep = 16 << 20;
  for (std::uint64_t at = 0; at < length;) {
    std::uint64_t copied = 0;
    if (platform::copyRange(from, fromOffset + at, to, toOffset + at, std::min(kStep, length - at), copied) !=
        platform::CopyOutcome::Done)
      return false;
    at += copied;
    done += copied;
    reportDone(done);
  }
  return true;
}

}  // namespace vask
