/*
 * Rebuilds a file's old content by walking its entry's script. Kept bytes are copied from the new
 * content, removed bytes are read from the record, and inserted bytes are skipped. walkScript
 * tracks the position in the new content (from) and in the old content (to), and checks each step
 * against both lengths before the copy callback runs. rebuildInMemory and rebuildIntoFile differ
 * only in where those callbacks read from and write to.
 */
#include "undo/rebuild.h"

#include <algorithm>
#include <cstring>

#include "editor/copy_showing_progress.h"
#include "record/record_format.h"
#include "record/script_steps.h"

namespace vask {
namespace {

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
        // Checking the bounds before the callback means a script that overruns a length never
        // copies out of range.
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
      // A Piece step is never accepted in a rebuild; it fails the walk.
      case ScriptStep::Piece:
        return false;
    }
  }
  // Both positions must land exactly on the lengths. With new length 10 and old length 8, the
  // steps Kept 4, Inserted 3, Kept 3, Removed 1 end with from 10 and to 8.
  return !steps.failed() && from == newLength && to == entry.oldLength;
}

}  // namespace

bool rebuildInMemory(const platform::OpenFile& record, const RecordEntry& entry, std::string_view newContent,
                     std::span<char> out) {
  // out must be exactly the old length, so every write the walk allows lands inside it.
  if (out.size() != entry.oldLength) return false;
  return walkScript(
      record, entry, newContent.size(),
      [&](std::uint64_t from, std::uint64_t to, std::uint64_t count) {
        std::memcpy(out.data() + to, newContent.data() + from, static_cast<std::size_t>(count));
        return true;
      },
      [&](std::uint64_t bytesAt, std::uint64_t to, std::uint64_t count) {
        // A short read of the record fails the rebuild just as an error does.
        return platform::readFullyAt(record, out.data() + to, static_cast<std::size_t>(count), bytesAt) ==
               static_cast<std::int64_t>(count);
      });
}

bool rebuildIntoFile(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile* newSource,
                     const platform::OpenFile& out) {
  // The callbacks share done, so progress counts the bytes from both sources together.
  std::uint64_t done = 0;
  // The cut to the old length runs only after the whole walk succeeds, and drops whatever out held
  // beyond that length.
  return walkScript(
             record, entry, entry.newContent.length,
             [&](std::uint64_t from, std::uint64_t to, std::uint64_t count) {
               // With no newSource, the first kept step fails, so null only works for a script
               // that keeps nothing.
               return newSource != nullptr && copyShowingProgress(*newSource, from, out, to, count, done);
             },
             [&](std::uint64_t bytesAt, std::uint64_t to, std::uint64_t count) {
               return copyShowingProgress(record, bytesAt, out, to, count, done);
             }) &&
         platform::truncateTo(out, entry.oldLength);
}

}  // namespace vask
