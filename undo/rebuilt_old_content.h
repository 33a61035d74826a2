#pragma once
// The old content of a rewritten file, read by offset from the two places
// that hold its bytes now, as the entry's script says: the kept bytes from
// the file as it is, the removed ones from the record. What `vask --show`
// diffs the file against, without the old content ever being made whole.
//
// The script is walked forward as the diff reads on; its last few steps are
// remembered, so that the few lines of context a diff reads again are found
// at once. A read from further back walks the script again from its start.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "editor/preview_diff.h"
#include "platform/files.h"
#include "record/record_reader.h"
#include "record/script_steps.h"

namespace vask {

class RebuiltOldContent final : public OldContent {
 public:
  // now holds the entry's new content; recordName and name, for a read that
  // fails, which ends the process saying which.
  RebuiltOldContent(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile& now,
                    std::string_view recordName, std::string_view name);

  // Fewer bytes than asked only past the old content's end.
  std::int64_t readAt(char* into, std::size_t length, std::uint64_t at) override;

 private:
  // A stretch of the old content and where its bytes lie now.
  struct Stretch {
    std::uint64_t start = 0, end = 0;  // in the old content
    bool inRecord = false;             // removed by the run; else kept, in the file
    std::uint64_t sourceAt = 0;
  };
  const Stretch* stretchHolding(std::uint64_t at);
  bool walkOn();
  void walkFromStart();
  // Says why: the system's reason for a failed read, or reason.
  [[noreturn]] void stopUnreadableRecord(std::string_view reason = {});

  const platform::OpenFile& record_;
  const RecordEntry& entry_;
  const platform::OpenFile& now_;
  std::string_view recordName_, name_;
  std::optional<ScriptSteps> steps_;
  std::uint64_t oldAt_ = 0, newAt_ = 0;  // where the walk has come to
  static constexpr std::size_t kRemembered = 64;
  Stretch remembered_[kRemembered];
  std::size_t rememberedCount_ = 0, newest_ = 0;
};

}  // namespace vask
