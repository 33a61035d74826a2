#pragma once
// What a rewrite does to a file, told in order as it streams: every byte of
// the old content is either kept or removed, and inserted bytes come between
// them, so that the kept and inserted bytes are the new content and the kept
// and removed bytes the old. The run's record keeps the removed bytes and the
// lengths, from which the old content is rebuilt out of the new; a preview
// shows all three.
#include <cstdint>
#include <string_view>

namespace vask {

class EditLog {
 public:
  // The next length bytes of the old content stay, unchanged.
  virtual void kept(std::uint64_t length) = 0;
  // Bytes that are in the new content only (the text, a line end, the marker).
  virtual void inserted(std::string_view bytes) = 0;
  // The next bytes of the old content, left out of the new. The view is valid
  // only during the call.
  virtual void removed(std::string_view bytes) = 0;

 protected:
  ~EditLog() = default;
};

}  // namespace vask
