#include "editor/run_record.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "dialogue/stops.h"
#include "editor/record_format.h"
#include "platform/state_folder.h"

namespace vask {
namespace {

struct ThisRunsRecord {
  const platform::StateFolder* state = nullptr;
  platform::OpenFile file;
  std::string name;
  std::string head;  // written with the first entry
  std::uint64_t length = 0;
  std::uint64_t lastEntryAt = 0;  // where the last entry begins
  bool started = false;
};
ThisRunsRecord record;

std::string counted(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

[[noreturn]] void stopUnwritable(std::string_view reason) {
  stopProgram(Stop::WriteFailed,
              "Cannot write the record of this run in " + record.state->shown + ": " + std::string(reason));
}

// The record file is made with the first entry, so a run that edits nothing
// leaves no record behind.
// Empty, or why it could not be made.
std::string createRecordFile() {
  char number[64];
  std::snprintf(number, sizeof number, "%020" PRIu64 "-%" PRIu64, platform::nanosecondsNow(),
                platform::processNumber());
  record.name = std::string(kRecordPrefix) + number + std::string(kRecordSuffix);
  platform::RecordCreation creation = platform::createRecordFile(record.state->folder, record.name);
  if (!creation.file.isOpen()) return creation.error;
  record.file = std::move(creation.file);
  record.length = 0;
  return {};
}

std::string entryLine(EntryKind kind, const FileOnRecord& file, std::uint64_t oldLength, const Digest& digest) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %016" PRIx64 "\n",
                file.identity.device, file.identity.inode, oldLength, digest.length, digest.value);
  std::string line(1, static_cast<char>(kind));
  line += ' ';
  line += counted(file.path.text());
  line += numbers;
  return line;
}

// Appends the entry's line, and the payload pieces after it, in one write.
// removeOnFailure: a file the run has just created, which goes if the run stops here.
void appendOrStop(std::string line, std::span<const std::string_view> payload,
                  const platform::SystemPath* removeOnFailure = nullptr) {
  if (!record.file.isOpen()) {
    record.state = &platform::stateFolderMadeIfMissing();
    std::string error = record.state->folder.isOpen() ? createRecordFile() : record.state->error;
    if (!error.empty()) {
      if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
      stopUnwritable(error);
    }
  }
  record.lastEntryAt = record.length;
  std::string_view pieces[3];
  std::size_t count = 0;
  if (record.length == 0) pieces[count++] = record.head;
  pieces[count++] = line;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) bytes += pieces[i].size();
  for (std::string_view piece : payload) bytes += piece.size();
  // The line and what follows it in one gathered write: a record of many
  // small files costs one write per file.
  std::string_view gathered[8];
  std::size_t all = 0;
  for (std::size_t i = 0; i < count; ++i) gathered[all++] = pieces[i];
  for (std::string_view piece : payload) gathered[all++] = piece;
  if (!platform::writeAllAt(record.file, std::span(gathered, all), record.length)) {
    platform::FailureCause cause = platform::lastFailure();  // not the removal's
    if (removeOnFailure != nullptr) platform::removeFile(*removeOnFailure);
    stopUnwritable(cause.reason);
  }
  record.length += bytes;
}

}  // namespace

void startRecord(std::string_view folderTyped, std::string_view fileType) {
  record.head = std::string(kRecordHead);
  record.head += "time " + std::to_string(platform::nanosecondsNow() / 1000000000u) + "\n";
  record.head += "folder " + counted(folderTyped) + "\n";
  record.head += "type " + counted(fileType) + "\n";
  record.started = true;
}

void recordOldContent(const FileOnRecord& file, std::string_view oldContent, const Digest& newContent) {
  const std::string_view payload[] = {oldContent};
  appendOrStop(entryLine(EntryKind::WrittenOver, file, oldContent.size(), newContent), payload);
}

void recordOldContentOf(const FileOnRecord& file, const platform::OpenFile& source, std::uint64_t oldLength,
                        const Digest& newContent) {
  appendOrStop(entryLine(EntryKind::WrittenOver, file, oldLength, newContent), {});
  std::uint64_t copied = 0;
  if (platform::copyRange(source, 0, record.file, record.length, oldLength, copied) != platform::CopyOutcome::Done)
    stopUnwritable(platform::lastFailure().reason);
  record.length += oldLength;
}

void recordAppend(const FileOnRecord& file, std::uint64_t oldLength, std::span<const std::string_view> appended) {
  appendOrStop(entryLine(EntryKind::Appended, file, oldLength, digestOf(appended)), appended);
}

void recordCreating(const platform::SystemPath& path) {
  appendOrStop(entryLine(EntryKind::Creating, FileOnRecord{path, {}}, 0, Digest{}), {});
}

void recordCreated(const FileOnRecord& file, const Digest& newContent) {
  appendOrStop(entryLine(EntryKind::Created, file, 0, newContent), {}, &file.path);
}

void withdrawLastEntry() {
  if (!record.file.isOpen()) return;
  if (record.lastEntryAt == 0) {
    // The only entry: the record goes whole, and the record of the run before
    // stays the one --undo takes back.
    platform::closeFile(record.file);
    platform::removeRecordFile(record.state->folder, record.name);
    record.length = 0;
    return;
  }
  if (platform::truncateTo(record.file, record.lastEntryAt)) record.length = record.lastEntryAt;
}

void endRecord() {
  if (!record.file.isOpen()) return;
  const std::string_view end[] = {kRecordEnd};
  // A record that cannot be marked whole is still a whole record of files
  // that were all edited: the next start finds them holding their new content.
  if (platform::writeAllAt(record.file, end, record.length)) record.length += kRecordEnd.size();
  for (const std::string& name : platform::namesInStateFolder(record.state->folder)) {
    if (!name.starts_with(kRecordPrefix) || !name.ends_with(kRecordSuffix) || name >= record.name) continue;
    platform::RecordOpening other = platform::openRecordFile(record.state->folder, name);
    // A run still going holds its lock: its record stays.
    if (other.file.isOpen() && other.lock == platform::LockAttempt::Locked)
      platform::removeRecordFile(record.state->folder, name);
  }
  platform::closeFile(record.file);
  record = ThisRunsRecord{};
}

}  // namespace vask
