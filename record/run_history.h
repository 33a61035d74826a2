#pragma once
// The records kept in the state folder, one a run, numbered in the order the
// runs began (never by the clock, which may be set back between two runs),
// and the bound within which they are kept: the newest always, whatever its
// size; then, from the newest back, as many as fit within kMostRunsKept and
// kHistoryRoom. The oldest go first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/state_folder.h"

namespace vask {

inline constexpr std::size_t kMostRunsKept = 100;
inline constexpr std::uint64_t kHistoryRoom = std::uint64_t{256} << 20;

struct RecordName {
  std::uint64_t number = 0;
  std::string name;
  bool scratchBeside = false;  // its scratch file was in the folder too
};

// The records of the folder (by their names), oldest first.
std::vector<RecordName> recordsInOrder(const platform::StateFolder& state);

std::string recordNameOf(std::uint64_t number);

// No record is numbered above it: the next number would wrap to 0. A name
// with a larger one is no record of vask's.
inline constexpr std::uint64_t kLargestRecordNumber = UINT64_MAX;

// The scratch file that belongs to a record, beside it.
std::string scratchNameOf(const std::string& recordName);

// Whether the record was left settled: its last line is the end line, which
// names its own offset and the bytes before it; none when it cannot be read.
std::optional<bool> endsSettled(const platform::OpenFile& record);

// After a run that recorded something: older records beyond the bound go.
// A record being written (locked) or not settled (a run cut off, waiting for
// its repair) is never removed, nor counted.
// newest: this run's record, newestSize bytes long, which always stays.
void keepHistoryWithinBound(const platform::StateFolder& state, const std::string& newest, std::uint64_t newestSize);

}  // namespace vask
