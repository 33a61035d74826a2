/*
 * Opens the platform's discarding output, stopping the program when it cannot be opened, and runs
 * rewriteLines into it. Each failed outcome is turned into a stop call.
 */
#include "editor/discarding_rewrite.h"

#include "dialogue/stops.h"

namespace vask {

platform::OpenFile openDiscardingOutputOrStop() {
  platform::OpenFile discarding = platform::openDiscardingOutput();
  if (!discarding.isOpen()) stopProgram(Stop::OpenFailed, kNoDiscardingOutputLine);
  return discarding;
}

RewriteOutcome rewriteIntoDiscarding(const platform::OpenFile& file, const platform::OpenFile& discarding,
                                     const RewriteRequest& request, std::span<char> buffer, std::int64_t size,
                                     std::string_view name) {
  RewriteOutcome outcome = rewriteLines(file, discarding, request, buffer, size);
  switch (outcome.outcome) {
    case IoOutcome::Done:
      break;
    case IoOutcome::ReadFailed:
      // A failed read names the file; a failed write can only be the discarding output's.
      stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    case IoOutcome::WriteFailed:
      stopForLastFailure(Stop::WriteFailed, Failure::Write, "the discarding output");
    case IoOutcome::Interrupted:
      stopForSignal();
  }
  return outcome;
}

}  // namespace vask
