#pragma once
// Reading a record of a run back, one entry at a time through a small buffer:
// the old contents stay in the record file, and only their offsets are
// handed on.
#include <cstdint>
#include <string>

#include "editor/digest.h"
#include "editor/record_format.h"
#include "platform/files.h"
#include "platform/system_path.h"

namespace vask {

struct RecordHead {
  std::uint64_t time = 0;  // seconds since 1970
  std::string folder;      // as typed
  std::string fileType;
};

struct RecordEntry {
  EntryKind kind = EntryKind::WrittenOver;
  platform::SystemPath path;
  platform::FileIdentity identity;
  std::uint64_t oldLength = 0;
  Digest newContent;
  // Where in the record the payload starts: the old content (WrittenOver),
  // the bytes appended (Appended).
  std::uint64_t payloadAt = 0;
};

class RecordReader {
 public:
  explicit RecordReader(const platform::OpenFile& record) : record_(record) {}

  // False when the record does not start as a record does.
  bool readHead(RecordHead& head);
  // The next whole entry; false at the end of the entries, or at an entry the
  // record holds only part of (the run stopped while writing it: its file
  // was not touched).
  bool next(RecordEntry& entry);
  // After next returned false: whether the run marked its record whole.
  bool ended() const { return ended_; }
  // Where the entries end: a later note (of an undo) goes after it.
  std::uint64_t entriesEnd() const { return at_; }
  // After the end: the next note of an undo, the index of the entry it was
  // about to put back; false when there is none.
  bool nextUndoNote(std::uint64_t& index);
  std::uint64_t at() const { return at_; }

 private:
  int get();
  bool expect(std::string_view word);
  bool number(std::uint64_t& value, int base = 10);
  bool counted(std::string& text);

  const platform::OpenFile& record_;
  char buffer_[1 << 14];
  std::uint64_t bufferAt_ = 0;  // record offset of buffer_[0]
  std::size_t filled_ = 0;
  std::uint64_t at_ = 0;  // record offset of the next byte
  bool ended_ = false;
};

}  // namespace vask
