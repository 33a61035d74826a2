#include "editor/put_back.h"

#include <optional>
#include <string>

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/copy_showing_progress.h"
#include "editor/file_lock.h"

namespace vask {
namespace {

bool holds(const platform::OpenFile& file, std::uint64_t from, const Digest& wanted) {
  std::optional<Digest> now = digestOfFile(file, from, wanted.length);
  if (!now) stopProgram(Stop::ReadFailed);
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
  if (grown >= count && holds(file, length - count, entry.newContent)) return length - count;
  if (grown > 0 && grown < count) {
    std::optional<Digest> start = digestOfFile(record, entry.payloadAt, grown);
    if (!start) stopProgram(Stop::ReadFailed);
    if (holds(file, entry.oldLength, *start)) return entry.oldLength;
  }
  return length;
}

FileNow nowOfAppended(std::uint64_t length, std::uint64_t oldLength, std::uint64_t appendedAt, std::uint64_t count) {
  if (length - appendedAt == count) return FileNow::New;
  if (appendedAt < length) return FileNow::Neither;
  return length == oldLength ? FileNow::Old : FileNow::Changed;
}

}  // namespace

FileOfEntry lookAtFileOf(const platform::OpenFile& record, const RecordEntry& entry) {
  FileOfEntry file;
  file.target = platform::openForEditing(entry.path);
  if (entry.kind == EntryKind::Creating) {
    // Made by the run and cut off before its entry with identity: it is
    // still empty. A file of that name with content was there before.
    if (file.target.outcome != platform::EditOpen::Opened) {
      file.now = FileNow::Old;
    } else {
      file.extent = file.target.extent;
      file.now = file.target.extent.length == 0 ? FileNow::Neither : FileNow::Elsewhere;
    }
    return file;
  }
  if (file.target.outcome != platform::EditOpen::Opened) {
    if (entry.kind == EntryKind::Created && file.target.outcome == platform::EditOpen::Failed) file.now = FileNow::Old;
    return file;
  }
  if (file.target.identity != entry.identity) return file;
  std::optional<platform::FileExtent> extent = extentOnceLocked(file.target, entry.path.text());
  if (!extent) stopProgram(Stop::OpenFailed);
  file.extent = *extent;
  const std::uint64_t length = extent->length;
  if (entry.kind == EntryKind::Appended) {
    if (length < entry.oldLength) {
      file.now = FileNow::Changed;
      return file;
    }
    file.appendedAt = appendedFrom(record, entry, file.target.file, length);
    file.now = nowOfAppended(length, entry.oldLength, file.appendedAt, entry.newContent.length);
    return file;
  }
  if (length == entry.newContent.length && holds(file.target.file, 0, entry.newContent)) {
    file.now = FileNow::New;
    return file;
  }
  switch (entry.kind) {
    case EntryKind::Appended:
    case EntryKind::Created:
    case EntryKind::Creating:
      file.now = FileNow::Neither;
      break;
    case EntryKind::WrittenOver: {
      file.now = FileNow::Neither;
      if (length != entry.oldLength) break;
      std::optional<Digest> old = digestOfFile(record, entry.payloadAt, entry.oldLength);
      if (!old) stopProgram(Stop::ReadFailed);
      if (holds(file.target.file, 0, *old)) file.now = FileNow::Old;
      break;
    }
  }
  return file;
}

bool putBackOld(const platform::OpenFile& record, const RecordEntry& entry, FileOfEntry& file) {
  switch (entry.kind) {
    case EntryKind::Created:
    case EntryKind::Creating:
      // Closed first: Windows removes no file that is still open.
      platform::closeFile(file.target.file);
      return platform::removeFile(entry.path);
    case EntryKind::Appended:
      break;
    case EntryKind::WrittenOver: {
      startBytesStep(entry.oldLength);
      std::uint64_t done = 0;
      const bool copied = copyShowingProgress(record, entry.payloadAt, file.target.file, 0, entry.oldLength, done);
      endStep();
      if (!copied) return false;
      break;
    }
  }
  // An append is taken back by cutting the run's bytes off, keeping what
  // another program appended before them.
  const std::uint64_t keep = entry.kind == EntryKind::Appended ? file.appendedAt : entry.oldLength;
  if (file.extent.length > keep && !platform::truncateTo(file.target.file, keep)) return false;
  return platform::closeFile(file.target.file);
}

}  // namespace vask
