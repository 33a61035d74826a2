#pragma once
// The steps of an entry's script (record_format.h), read a buffer at a time
// from the record, in order: what the rebuild walks to give a file's old
// content back, and what `vask --show` walks to show the change.
#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "record/record_format.h"
#include "record/record_reader.h"

namespace vask {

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
  bool next(Step& step);
  // A read of the record failed, or the script is not one this vask writes.
  bool failed() const { return failed_; }
  // A read of the record failed (platform::lastFailure says why).
  bool readFailed() const { return readFailed_; }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  int get();

  const platform::OpenFile& record_;
  std::uint64_t at_, end_;
  char buffer_[4096];
  std::uint64_t bufferAt_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
  bool readFailed_ = false;
};

}  // namespace vask
