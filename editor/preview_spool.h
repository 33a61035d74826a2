#pragma once
// A place for a preview's text that may grow without bound (a hunk that
// removes a whole large file, every line of a file written over): a file in
// the scratch folder whose name is removed as soon as it is made, so that
// nothing is left behind however the process ends. Written through one
// buffer, appended to another spool inside the kernel, and read back in
// pieces to standard output.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vask {

class PreviewSpool {
 public:
  void append(std::string_view bytes);
  // The whole of other, after what this holds.
  void append(PreviewSpool& other);
  // What it holds, to standard output, and nothing held any more.
  void writeOutAndClear();
  void clear();
  std::uint64_t size() const { return flushed_ + buffer_.size(); }

 private:
  void flush();
  void create();

  platform::OpenFile file_;
  std::string folder_;
  std::uint64_t flushed_ = 0;
  std::string buffer_;
};

}  // namespace vask
