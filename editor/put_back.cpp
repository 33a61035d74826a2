#include "editor/put_back.h"

#include <optional>
#include <string>

#include "dialogue/stops.h"
#include "editor/file_lock.h"

namespace vask {
namespace {

bool holds(const platform::OpenFile& file, std::uint64_t from, const Digest& wanted) {
  std::optional<Digest> now = digestOfFile(file, from, wanted.length);
  if (!now) stopProgram(Stop::ReadFailed);
  return *now == wanted;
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
  const std::uint64_t newFrom = entry.kind == EntryKind::Appended ? entry.oldLength : 0;
  if (length == newFrom + entry.newContent.length && holds(file.target.file, newFrom, entry.newContent)) {
    file.now = FileNow::New;
    return file;
  }
  switch (entry.kind) {
    case EntryKind::Appended:
      file.now = length == entry.oldLength ? FileNow::Old : FileNow::Neither;
      break;
    case EntryKind::Created:
    case EntryKind::Creating:
      file.now = FileNow::Neither;
      break;
    case EntryKind::WrittenOver: {
      file.now = FileNow::Neither;
      if (length != entry.oldLength) break;
      std::optional<Digest> old = digestOfFile(record, entry.oldContentAt, entry.oldLength);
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
      std::uint64_t copied = 0;
      if (platform::copyRange(record, entry.oldContentAt, file.target.file, 0, entry.oldLength, copied) !=
          platform::CopyOutcome::Done)
        return false;
      break;
    }
  }
  if (file.extent.length > entry.oldLength && !platform::truncateTo(file.target.file, entry.oldLength)) return false;
  return platform::closeFile(file.target.file);
}

}  // namespace vask
