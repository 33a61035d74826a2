#pragma once
// Whether a file whose write-over was cut off by a kill holds what the cut
// could have left, and nothing else, before the repair at start writes over
// it: a file changed by hand since is left as it is.
//
// A write cut off leaves its bytes up to a page boundary (the kernel copies
// a write page by page on Linux, the cache manager does on Windows), and the
// write-over (editor/write_over.h) writes the part beyond the old length
// first, then the rest from the start, then cuts the file to the new length.
// So with W the content being written and B the one it replaces, the file
// holds W up to a page boundary (or all of W's length, waiting for its
// cut), B from there to B's length, and W after it; it is never shorter than
// B, nor longer than W when W is the longer.
//
// The old content O is read through old; the new content N is known here
// only by the bytes its script kept from O, which are checked where the
// file should hold N: the bytes a run inserted are not in the record.
#include "editor/preview_diff.h"
#include "platform/files.h"
#include "record/record_reader.h"

namespace vask {

// The run writes N over O; the undo writes O over N.
enum class CutWrite { Run, Undo };

bool holdsWhatACutLeft(CutWrite write, const platform::OpenFile& record, const RecordEntry& entry, OldContent& old,
                       const platform::OpenFile& file);

// The old content as length bytes of a file from an offset (the flight in
// the record, the scratch file an undo wrote it into).
class OldContentAt final : public OldContent {
 public:
  OldContentAt(const platform::OpenFile& file, std::uint64_t at) : file_(file), at_(at) {}
  std::int64_t readAt(char* into, std::size_t length, std::uint64_t at) override {
    return platform::readFullyAt(file_, into, length, at_ + at);
  }

 private:
  const platform::OpenFile& file_;
  std::uint64_t at_;
};

}  // namespace vask
