#include "undo/cut_write.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "dialogue/stops.h"
#include "record/record_format.h"
#include "record/script_steps.h"

namespace vask {
namespace {

constexpr std::size_t kPiece = 1 << 16;
char fileBytes[kPiece];
char oldBytes[kPiece];

std::uint64_t pageBelow(std::uint64_t at) { return at / kPageSize * kPageSize; }
std::uint64_t pageAbove(std::uint64_t at) { return (at + kPageSize - 1) / kPageSize * kPageSize; }

// A read that fails ends the process: a file not read is never taken for
// one changed since, and left torn.
[[noreturn]] void stopUnread() { stopProgram(Stop::ReadFailed); }

// Where the file and the old content differ over [0, length): the first
// offset (length when nowhere) and the last.
struct Differences {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};

Differences differences(const platform::OpenFile& file, OldContent& old, std::uint64_t length) {
  Differences found{length, std::nullopt};
  for (std::uint64_t at = 0; at < length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - at));
    if (platform::readFullyAt(file, fileBytes, want, at) != static_cast<std::int64_t>(want) ||
        old.readAt(oldBytes, want, at) != static_cast<std::int64_t>(want))
      stopUnread();
    for (std::size_t i = 0; i < want; ++i) {
      if (fileBytes[i] == oldBytes[i]) continue;
      if (!found.last) found.first = at + i;
      found.last = at + i;
    }
    at += want;
  }
  return found;
}

bool sameBytes(const platform::OpenFile& file, std::uint64_t fileAt, OldContent& old, std::uint64_t oldAt,
               std::uint64_t length) {
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
    if (platform::readFullyAt(file, fileBytes, want, fileAt + done) != static_cast<std::int64_t>(want) ||
        old.readAt(oldBytes, want, oldAt + done) != static_cast<std::int64_t>(want))
      stopUnread();
    if (std::memcmp(fileBytes, oldBytes, want) != 0) return false;
    done += want;
  }
  return true;
}

// Whether the file holds, over [from, to), the bytes of the new content that
// its script kept from the old one.
bool keptBytesHold(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile& file,
                   OldContent& old, std::uint64_t from, std::uint64_t to) {
  ScriptSteps steps(record, entry);
  ScriptSteps::Step step;
  std::uint64_t newAt = 0, oldAt = 0;
  while (newAt < to && steps.next(step)) {
    switch (step.kind) {
      case ScriptStep::Kept: {
        const std::uint64_t begin = std::max(from, newAt), end = std::min(to, newAt + step.count);
        if (begin < end && !sameBytes(file, begin, old, oldAt + (begin - newAt), end - begin)) return false;
        newAt += step.count;
        oldAt += step.count;
        break;
      }
      case ScriptStep::Inserted:
        newAt += step.count;
        break;
      case ScriptStep::Removed:
        oldAt += step.count;
        break;
      case ScriptStep::Piece:
        return false;
    }
  }
  if (steps.readFailed()) stopUnread();
  return !steps.failed();
}

}  // namespace

bool holdsWhatACutLeft(CutWrite write, const platform::OpenFile& record, const RecordEntry& entry, OldContent& old,
                       const platform::OpenFile& file) {
  const std::int64_t size = platform::sizeOf(file);
  if (size < 0) stopUnread();
  const std::uint64_t length = static_cast<std::uint64_t>(size);
  const std::uint64_t oldLength = entry.oldLength, newLength = entry.newContent.length;
  // The undo's write whole and cut: nothing else tells it (the digest of
  // what an undo writes through the scratch file is not noted).
  if (write == CutWrite::Undo && length == oldLength && !differences(file, old, length).last) return true;
  const std::uint64_t written = write == CutWrite::Run ? newLength : oldLength;
  const std::uint64_t replaced = write == CutWrite::Run ? oldLength : newLength;
  if (written >= replaced ? length < replaced || length > written : length != replaced) return false;
  const Differences found = differences(file, old, std::min(oldLength, length));
  switch (write) {
    case CutWrite::Run: {
      // N up to the cut, O from there to O's length, N after it: the file
      // differs from O only before the cut.
      const std::uint64_t reached = found.last ? *found.last + 1 : 0;
      if (reached > newLength) return false;
      const std::uint64_t cut = std::min(pageAbove(reached), newLength);
      return keptBytesHold(record, entry, file, old, 0, std::min(cut, length)) &&
             (length <= oldLength || keptBytesHold(record, entry, file, old, oldLength, length));
    }
    case CutWrite::Undo: {
      // O up to the cut, N from there to N's length, O after it.
      const std::uint64_t cut = found.first >= oldLength ? oldLength : pageBelow(found.first);
      if (length > newLength && found.last && *found.last >= newLength) return false;
      return keptBytesHold(record, entry, file, old, cut, std::min(newLength, length));
    }
  }
  return false;
}

}  // namespace vask
