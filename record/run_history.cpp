/*
 * Lists the records in the state folder by the number their names carry, builds those names, and
 * keeps the older ones within the history's bound. recordsInOrder collects the numbered records
 * and the scratch names apart, sorts both, and marks each record whose scratch name is present.
 * keepHistoryWithinBound walks that list from the newest back, counting only records it can open,
 * lock and find settled, and removes each that takes the count or the total size past the bound.
 */
#include "record/run_history.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "record/record_format.h"
#include "record/record_reader.h"

namespace vask {
namespace {

// The number of a record's name, run-NUMBER.record with NUMBER in 20 digits;
// none for any other name (a record of an older vask among them).
bool numberOf(const std::string& name, std::uint64_t& number) {
  // UINT64_MAX has 20 digits, so every number fits zero-padded in this width.
  constexpr std::size_t kDigits = 20;
  if (name.size() != kRecordPrefix.size() + kDigits + kRecordSuffix.size() || !name.starts_with(kRecordPrefix) ||
      !name.ends_with(kRecordSuffix))
    return false;
  number = 0;
  for (std::size_t i = kRecordPrefix.size(); i < kRecordPrefix.size() + kDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    const auto digit = static_cast<std::uint64_t>(name[i] - '0');
    // Refuses a number that would pass kLargestRecordNumber: number*10+digit must not exceed it,
    // checked without overflowing.
    if (number > (kLargestRecordNumber - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return true;
}

}  // namespace

std::vector<RecordName> recordsInOrder(const platform::StateFolder& state) {
  std::vector<RecordName> records;
  if (!state.folder.isOpen()) return records;
  std::vector<std::string> scratches;
  for (std::string& name : platform::namesInStateFolder(state.folder)) {
    RecordName record;
    // Scratch names are set aside before parsing, so that a record's scratch is never taken for a
    // record.
    if (name.ends_with(kScratchSuffix)) {
      scratches.push_back(std::move(name));
      continue;
    }
    if (!numberOf(name, record.number)) continue;
    record.name = std::move(name);
    records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(),
            [](const RecordName& a, const RecordName& b) { return a.number < b.number; });
  // Sorted so that binary_search can find each record's scratch name.
  std::sort(scratches.begin(), scratches.end());
  for (RecordName& record : records)
    record.scratchBeside = std::binary_search(scratches.begin(), scratches.end(), scratchNameOf(record.name));
  return records;
}

std::string recordNameOf(std::uint64_t number) {
  char digits[32];
  // Zero padding to a fixed width makes the names sort as strings in the same order as their
  // numbers, which the name comparison in keepHistoryWithinBound relies on.
  std::snprintf(digits, sizeof digits, "%020" PRIu64, number);
  return std::string(kRecordPrefix) + digits + std::string(kRecordSuffix);
}

std::string scratchNameOf(const std::string& recordName) {
  return recordName.substr(0, recordName.size() - kRecordSuffix.size()) + std::string(kScratchSuffix);
}

std::optional<bool> endsSettled(const platform::OpenFile& record) { return recordSettled(record); }

void keepHistoryWithinBound(const platform::StateFolder& state, const std::string& newest, std::uint64_t newestSize) {
  std::vector<RecordName> records = recordsInOrder(state);
  // The newest counts as the first kept, its size as the first room used.
  std::size_t kept = 1;
  std::uint64_t room = newestSize;
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (record->name >= newest) continue;  // this run's own, or one begun after it
    platform::RecordOpening opening = platform::openRecordFile(state.folder, record->name);
    // A record being written elsewhere, or one that cannot be opened, is neither counted nor
    // removed.
    if (!opening.file.isOpen() || opening.lock != platform::LockAttempt::Locked) continue;
    if (endsSettled(opening.file) != true) continue;
    const std::int64_t size = platform::sizeOf(opening.file);
    room += size > 0 ? static_cast<std::uint64_t>(size) : 0;
    ++kept;
    // Count and room only grow, so once one record is removed every older settled record is
    // removed too; with 100 allowed, the 101st counted goes.
    if (kept <= kMostRunsKept && room <= kHistoryRoom) continue;
    // The file is closed before it is removed.
    platform::closeFile(opening.file);
    platform::removeRecordFile(state.folder, record->name);
  }
}

}  // namespace vask
