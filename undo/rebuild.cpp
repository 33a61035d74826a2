#include "undo/rebuild.h"

#include <algorithm>
#include <cstring>

#include "editor/copy_showing_progress.h"
#include "editor/record_format.h"

namespace vask {
namespace {

// The steps of a script, read a buffer at a time from the record.
class ScriptSteps {
 public:
  ScriptSteps(const platform::OpenFile& record, const RecordEntry& entry)
      : record_(record), at_(entry.scriptAt), end_(entry.scriptAt + entry.scriptLength) {}

  struct Step {
    ScriptStep kind = ScriptStep::Kept;
    std::uint64_t count = 0;
    std::uint64_t bytesAt = 0;  // Removed: where its bytes lie in the record
  };
  // False at the script's end, or when it cannot be read (failed()).
  bool next(Step& step) {
    if (at_ >= end_) return false;
    int kind = get();
    char c = 0;
    step.count = 0;
    for (int digits = 0; (c = static_cast<char>(get())) >= '0' && c <= '9'; ++digits) {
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
        return at_ <= end_ || fail();
      case ScriptStep::Piece:
        break;
    }
    return fail();
  }
  bool failed() const { return failed_; }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  int get() {
    if (at_ >= end_) return -1;
    if (at_ < bufferAt_ || at_ >= bufferAt_ + filled_) {
      std::int64_t got = platform::readFullyAt(record_, buffer_, sizeof buffer_, at_);
      if (got <= 0) {
        failed_ = true;
        return -1;
      }
      bufferAt_ = at_;
      filled_ = static_cast<std::size_t>(got);
    }
    return static_cast<unsigned char>(buffer_[at_++ - bufferAt_]);
  }

  const platform::OpenFile& record_;
  std::uint64_t at_, end_;
  char buffer_[4096];
  std::uint64_t bufferAt_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
};

// Walks the script: keep(from, to, count) for kept bytes (from the new
// content at from to the old at to), restore(bytesAt, to, count) for removed
// ones (from the record); false when either fails or the script does not
// fit the lengths.
template <typename Keep, typename Restore>
bool walkScript(const platform::OpenFile& record, const RecordEntry& entry, std::uint64_t newLength, Keep keep,
                Restore restore) {
  ScriptSteps steps(record, entry);
  ScriptSteps::Step step;
  std::uint64_t from = 0, to = 0;
  while (steps.next(step)) {
    switch (step.kind) {
      case ScriptStep::Kept:
        if (from + step.count > newLength || to + step.count > entry.oldLength || !keep(from, to, step.count))
          return false;
        from += step.count;
        to += step.count;
        break;
      case ScriptStep::Inserted:
        from += step.count;
        break;
      case ScriptStep::Removed:
        if (to + step.count > entry.oldLength || !restore(step.bytesAt, to, step.count)) return false;
        to += step.count;
        break;
      case ScriptStep::Piece:
        return false;
    }
  }
  return !steps.failed() && from == newLength && to == entry.oldLength;
}

}  // namespace

bool rebuildInMemory(const platform::OpenFile& record, const RecordEntry& entry, std::string_view newContent,
                     std::span<char> out) {
  if (out.size() != entry.oldLength) return false;
  return walkScript(
      record, entry, newContent.size(),
      [&](std::uint64_t from, std::uint64_t to, std::uint64_t count) {
        std::memcpy(out.data() + to, newContent.data() + from, static_cast<std::size_t>(count));
        return true;
      },
      [&](std::uint64_t bytesAt, std::uint64_t to, std::uint64_t count) {
        return platform::readFullyAt(record, out.data() + to, static_cast<std::size_t>(count), bytesAt) ==
               static_cast<std::int64_t>(count);
      });
}

bool rebuildIntoFile(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile* newSource,
                     const platform::OpenFile& out) {
  std::uint64_t done = 0;
  return walkScript(
             record, entry, entry.newContent.length,
             [&](std::uint64_t from, std::uint64_t to, std::uint64_t count) {
               return newSource != nullptr && copyShowingProgress(*newSource, from, out, to, count, done);
             },
             [&](std::uint64_t bytesAt, std::uint64_t to, std::uint64_t count) {
               return copyShowingProgress(record, bytesAt, out, to, count, done);
             }) &&
         platform::truncateTo(out, entry.oldLength);
}

}  // namespace vask
