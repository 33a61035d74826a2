#include "undo/put_back.h"

#include <optional>
#include <string>

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/file_lock.h"
#include "editor/write_over.h"

namespace vask {
namespace {

char contentNow[kPutBackInMemory];

// A failed read of the file of an entry is said with its name (shown) and
// the system's reason.
[[noreturn]] void stopUnreadable(std::string_view shown) {
  if (shown.empty()) stopProgram(Stop::ReadFailed);
  stopForLastFailure(Stop::ReadFailed, Failure::Read, shown);
}

bool holdsAt(const platform::OpenFile& file, std::uint64_t from, const Digest& wanted, std::string_view shown) {
  std::optional<Digest> now = digestOfFile(file, from, wanted.length);
  if (!now) stopUnreadable(shown);
  return *now == wanted;
}

// Where the bytes the run appended begin in a file of length bytes: all of
// them at its end (after whatever another program appended before them), or
// a start of them right after the old length (the append was cut off). The
// file's end when neither: what is there is another program's, and stays.
std::uint64_t appendedFrom(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile& file,
                           std::uint64_t length) {
  const std::uint64_t count = entry.newContent.length;
  const std::uint64_t grown = length - entry.oldLength;
  if (grown >= count && holdsAt(file, length - count, entry.newContent, entry.shown)) return length - count;
  if (grown > 0 && grown < count) {
    std::optional<Digest> start = digestOfFile(record, entry.appendedAt, grown);
    if (!start) stopProgram(Stop::ReadFailed);
    if (holdsAt(file, entry.oldLength, *start, entry.shown)) return entry.oldLength;
  }
  return length;
}

FileNow nowOfAppended(std::uint64_t length, std::uint64_t oldLength, std::uint64_t appendedAt, std::uint64_t count) {
  if (length - appendedAt == count) return FileNow::New;
  if (appendedAt < length) return FileNow::Neither;
  return length == oldLength ? FileNow::Old : FileNow::Changed;
}

// Another file than the run's that holds anything but the run's content
// is not the run's.
void elsewhereUnlessNew(FileOfEntry& file, bool sameFile) {
  if (!sameFile && file.now != FileNow::New) file.now = FileNow::Elsewhere;
}

}  // namespace

bool holdsContent(const platform::OpenFile& file, const Digest& wanted) {
  const std::int64_t length = platform::sizeOf(file);
  if (length < 0) stopProgram(Stop::ReadFailed);
  return static_cast<std::uint64_t>(length) == wanted.length && holdsAt(file, 0, wanted, {});
}

FileOfEntry lookAtFileOf(const platform::OpenFile& record, const RecordEntry& entry) {
  FileOfEntry file;
  file.target = openWaitingForLease([&] { return platform::openForEditing(entry.path); }, entry.shown);
  if (entry.kind == EntryKind::Creating) {
    // Made by the run and cut off before its entry with identity: it is
    // still empty. A file of that name with content is not the run's.
    // A file that is there but cannot be opened now is not given up on:
    // taken for one never made, its record would go and the file stay.
    if (file.target.outcome == platform::EditOpen::Failed && !file.target.missing) {
      file.now = FileNow::Unreachable;
    } else if (file.target.outcome != platform::EditOpen::Opened) {
      file.now = FileNow::Old;
    } else {
      file.extent = file.target.extent;
      file.now = file.target.extent.length == 0 ? FileNow::Neither : FileNow::Elsewhere;
    }
    return file;
  }
  if (file.target.outcome != platform::EditOpen::Opened) {
    // A created file gone is as before the run; any other file that cannot
    // be opened (gone, its drive not there, an error) is not given up on.
    if (entry.kind == EntryKind::Created && file.target.missing) {
      file.now = FileNow::Old;
    } else if (file.target.outcome == platform::EditOpen::Failed) {
      file.now = FileNow::Unreachable;
    }
    return file;
  }
  // Another file under the name (a copy put in its place, an editor's save
  // through a new file) is put back only when it holds exactly what the run
  // wrote: the same bytes are no change. What an append left is told only
  // in the file the run appended to.
  const bool sameFile = file.target.identity == entry.identity;
  if (!sameFile && entry.kind == EntryKind::Appended) return file;
  std::optional<platform::FileExtent> extent = extentOnceLocked(file.target, entry.shown);
  if (!extent) stopProgram(Stop::OpenFailed);
  file.extent = *extent;
  const std::uint64_t length = extent->length;
  switch (entry.kind) {
    case EntryKind::Appended:
      if (length < entry.oldLength) {
        file.now = FileNow::Changed;
        return file;
      }
      file.appendedAt = appendedFrom(record, entry, file.target.file, length);
      file.now = nowOfAppended(length, entry.oldLength, file.appendedAt, entry.newContent.length);
      return file;
    case EntryKind::WrittenOver:
      // A small file is read once: to be told, then rebuilt from memory.
      if (length == entry.newContent.length && length <= kPutBackInMemory) {
        const std::int64_t got = platform::readFullyAt(file.target.file, contentNow, length, 0);
        if (got < 0) stopUnreadable(entry.shown);
        const std::string_view content(contentNow, static_cast<std::size_t>(got));
        const std::string_view pieces[] = {content};
        file.now = digestOf(pieces) == entry.newContent ? FileNow::New : FileNow::Neither;
        if (file.now == FileNow::New) file.content = content;
        elsewhereUnlessNew(file, sameFile);
        return file;
      }
      break;
    case EntryKind::Created:
    case EntryKind::Creating:
      break;
  }
  file.now = length == entry.newContent.length && holdsAt(file.target.file, 0, entry.newContent, entry.shown)
                 ? FileNow::New
                 : FileNow::Neither;
  elsewhereUnlessNew(file, sameFile);
  return file;
}

bool putBackWithoutContent(const RecordEntry& entry, FileOfEntry& file) {
  switch (entry.kind) {
    case EntryKind::Created:
    case EntryKind::Creating:
      // Closed first: Windows removes no file that is still open.
      platform::closeFile(file.target.file);
      return platform::removeFile(entry.path);
    case EntryKind::Appended:
      // Cut back to where the run's bytes begin, keeping what another
      // program appended before them.
      if (file.extent.length > file.appendedAt && !platform::truncateTo(file.target.file, file.appendedAt))
        return false;
      return platform::closeFile(file.target.file);
    case EntryKind::WrittenOver:
      break;
  }
  return false;
}

bool writeOverWith(const platform::OpenFile& from, std::uint64_t offset, std::uint64_t length, FileOfEntry& file) {
  startBytesStep(length);
  const bool written = writeOverFromFile(file.target.file, file.extent, from, length, offset) == WriteOverOutcome::Done;
  endStep();
  return written && platform::closeFile(file.target.file);
}

}  // namespace vask
