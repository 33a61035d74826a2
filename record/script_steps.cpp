/*
 * Reads a script's steps from a range of the record through a buffer: each step is a kind byte,
 * its count in decimal, then ';' for kept or inserted bytes, or ':' for removed bytes, which
 * follow it and are skipped, their offset kept in bytesAt.
 */
#include "record/script_steps.h"

namespace vask {

bool ScriptSteps::next(Step& step) {
  if (at_ >= end_) return false;
  int kind = get();
  char c = 0;
  step.count = 0;
  for (int digits = 0; (c = static_cast<char>(get())) >= '0' && c <= '9'; ++digits) {
    // More than 20 digits is refused rather than read on.
    if (digits == 20) return fail();
    step.count = step.count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  step.kind = static_cast<ScriptStep>(kind);
  switch (step.kind) {
    case ScriptStep::Kept:
    case ScriptStep::Inserted:
      return c == ';' || fail();
    case ScriptStep::Removed:
      if (c != ':') return fail();
      step.bytesAt = at_;
      at_ += step.count;
      // The removed bytes must lie within the script's range.
      return at_ <= end_ || fail();
    case ScriptStep::Piece:
      break;
  }
  return fail();
}

int ScriptSteps::get() {
  if (at_ >= end_) return -1;
  if (at_ < bufferAt_ || at_ >= bufferAt_ + filled_) {
    std::int64_t got = platform::readFullyAt(record_, buffer_, sizeof buffer_, at_);
    if (got <= 0) {
      failed_ = true;
      // A read of no bytes fails the script too, but only a negative result counts as a failed
      // read.
      readFailed_ = got < 0;
      return -1;
    }
    bufferAt_ = at_;
    filled_ = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(buffer_[at_++ - bufferAt_]);
}

}  // namespace vask
