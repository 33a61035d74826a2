#pragma once
// Collects pieces of output (runs of the input buffer, the text, line ends) and
// writes them with one gathered write, so unchanged lines are never copied in
// memory. Pieces must stay valid until the next flush.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

class GatherWriter {
 public:
  GatherWriter(const platform::OpenFile& destination, std::span<std::string_view> storage)
      : destination_(destination), pieces_(storage) {}

  void put(std::string_view piece) {
    if (piece.empty()) return;
    if (count_ > 0) {
      std::string_view& last = pieces_[count_ - 1];
      if (last.data() + last.size() == piece.data()) {
        last = std::string_view(last.data(), last.size() + piece.size());
        return;
      }
    }
    if (count_ == pieces_.size()) flush();
    pieces_[count_++] = piece;
  }

  // False once any write has failed; later writes are skipped.
  bool flush() {
    bool written = writePending();
    count_ = 0;
    return written;
  }

  // The last flush. An output that never needed a flush is not written at
  // all: it is whole in kept(), and the caller writes it where it goes.
  bool flushKeeping() {
    if (offset_ == 0 && !failed_) return true;
    return writePending();
  }
  std::span<const std::string_view> kept() const { return pieces_.first(count_); }

  std::uint64_t written() const { return offset_; }

  // For bytes that reached the destination another way (after a flush).
  void advance(std::uint64_t bytes) { offset_ += bytes; }
  const platform::OpenFile& destination() const { return destination_; }

 private:
  bool writePending() {
    if (count_ > 0 && !failed_) {
      std::uint64_t bytes = 0;
      for (std::size_t i = 0; i < count_; ++i) bytes += pieces_[i].size();
      if (platform::writeAllAt(destination_, pieces_.first(count_), offset_)) {
        offset_ += bytes;
      } else {
        failed_ = true;
      }
    }
    return !failed_;
  }

  const platform::OpenFile& destination_;
  std::span<std::string_view> pieces_;
  std::size_t count_ = 0;
  std::uint64_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace vask
