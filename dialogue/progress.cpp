#include "dialogue/progress.h"

#include <algorithm>
#include <chrono>

#include "dialogue/progress_text.h"
#include "platform/console.h"

namespace vask {
namespace {

using Clock = std::chrono::steady_clock;

// A quiet screen for about a second reads as a hang; a line rewritten more
// often than a few times a second only flickers.
constexpr auto kQuietFor = std::chrono::milliseconds(1000);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

struct Step {
  bool watched = false;   // a step under way, with a terminal to show it on
  std::string_view verb;  // a step through files; empty for bytes
  std::uint64_t totalBytes = 0;
  std::uint64_t passes = 1;
  std::uint64_t pass = 0;
  Clock::time_point nextShownAt{};
};

Step step;
bool hidden = false;

void start(Step started) {
  endStep();
  if (hidden || !platform::outputIsTerminal()) return;
  started.watched = true;
  started.nextShownAt = Clock::now() + kQuietFor;
  step = started;
}

// The bytes of every pass so far, counted in bytes of the file: each pass
// weighs the same.
std::uint64_t bytesOfWholeStep(std::uint64_t doneInPass) {
  return step.pass * (step.totalBytes / step.passes) + std::min(doneInPass, step.totalBytes) / step.passes;
}

}  // namespace

void hideProgress() { hidden = true; }

void startFilesStep(std::string_view verb) {
  Step files;
  files.verb = verb;
  start(files);
}

void startBytesStep(std::uint64_t totalBytes, int passes) {
  Step bytes;
  bytes.totalBytes = totalBytes;
  bytes.passes = static_cast<std::uint64_t>(std::max(passes, 1));
  start(bytes);
}

void nextPass() {
  if (step.watched && step.pass + 1 < step.passes) ++step.pass;
}

void reportDone(std::uint64_t done) {
  if (!step.watched) return;
  Clock::time_point now = Clock::now();
  if (now < step.nextShownAt) return;
  step.nextShownAt = now + kRedrawEvery;
  ProgressText text = step.verb.empty() ? bytesProgressText(bytesOfWholeStep(done), step.totalBytes)
                                        : filesProgressText(step.verb, done);
  platform::showTransientLine(text.view());
}

void endStep() {
  if (!step.watched) return;
  step = {};
  platform::eraseTransientLine();
}

}  // namespace vask
