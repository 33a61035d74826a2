/*
 * Parses a record through a 16 KiB window over the file: get refills it whenever at_ leaves it and
 * returns -1 once nothing more can be read. readHead always starts from offset 0. next reads one
 * entry and leaves at_ after its payload. A failed parse puts at_ back where it started, so the
 * same bytes can be tried as the end line or as an undo note, which nextUndoNote reads after the
 * entries.
 */
#include "editor/record_reader.h"

namespace vask {

int RecordReader::get() {
  if (at_ < bufferAt_ || at_ >= bufferAt_ + filled_) {
    std::int64_t got = platform::readFullyAt(record_, buffer_, sizeof buffer_, at_);
    if (got <= 0) return -1;
    bufferAt_ = at_;
    filled_ = static_cast<std::size_t>(got);
  }
  // The cast keeps a byte 0xFF apart from the -1 of the end.
  return static_cast<unsigned char>(buffer_[at_++ - bufferAt_]);
}

bool RecordReader::expect(std::string_view word) {
  for (char c : word)
    if (get() != static_cast<unsigned char>(c)) return false;
  return true;
}

// Digits up to the byte after them, which is consumed.
bool RecordReader::number(std::uint64_t& value, int base) {
  value = 0;
  int digits = 0;
  for (;;) {
    int c = get();
    // Hexadecimal digits are taken in lower case only.
    int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    // The first non-digit ends the number, and is accepted, already consumed, only after at least
    // one digit and only as a space, newline or colon: "12:" gives 12.
    if (digit < 0) return digits > 0 && (c == ' ' || c == '\n' || c == ':');
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // A number of more than 20 digits fails.
    if (++digits > 20) return false;
  }
}

bool RecordReader::counted(std::string& text) {
  std::uint64_t length = 0;
  // Lengths above 65536 are refused before any byte of the text is read.
  if (!number(length) || length > 1 << 16) return false;
  text.clear();
  for (std::uint64_t i = 0; i < length; ++i) {
    int c = get();
    if (c < 0) return false;
    text += static_cast<char>(c);
  }
  return true;
}

bool RecordReader::nextUndoNote(std::uint64_t& index) {
  const std::uint64_t start = at_;
  // A partial note leaves at_ where it was.
  if (expect(kUndoNote) && number(index)) return true;
  at_ = start;
  return false;
}

bool RecordReader::readHead(RecordHead& head) {
  at_ = 0;
  return expect(kRecordHead) && expect("time ") && number(head.time) && expect("folder ") && counted(head.folder) &&
         expect("\ntype ") && counted(head.fileType) && expect("\n");
}

bool RecordReader::next(RecordEntry& entry) {
  const std::uint64_t start = at_;
  int kind = get();
  // 'e' can start only the end line; ended_ is set, and at_ moved past it, only when the whole
  // "end\n" is there.
  if (kind == 'e') {
    at_ = start;
    ended_ = expect(kRecordEnd);
    at_ = ended_ ? start + kRecordEnd.size() : start;
    return false;
  }
  std::string path;
  std::uint64_t newLength = 0;
  bool whole = (kind == 'E' || kind == 'A' || kind == 'C' || kind == 'P') && expect(" ") && counted(path) &&
               expect(" ") && number(entry.identity.device) && number(entry.identity.inode) &&
               number(entry.oldLength) && number(newLength) && number(entry.newContent.value, 16);
  if (whole && (kind == 'E' || kind == 'A')) {
    entry.payloadAt = at_;
    // The payload must be there whole: its last byte is read.
    const std::uint64_t payload = kind == 'E' ? entry.oldLength : newLength;
    // The payload is skipped, not read: for an oldLength of 10 at payloadAt 100, only byte 109 is
    // read, to prove the record holds all of it, and at_ ends at 110.
    at_ += payload;
    if (payload > 0) {
      at_ -= 1;
      whole = get() >= 0;
    }
  }
  if (!whole) {
    at_ = start;
    return false;
  }
  // The cast is valid because whole held only for one of the four kind letters.
  entry.kind = static_cast<EntryKind>(kind);
  entry.path = platform::recordedPath(std::move(path));
  entry.newContent.length = newLength;
  return true;
}

}  // namespace vask
