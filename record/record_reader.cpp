/*
 * Reads a record back. recordEnding tells from the last bytes alone whether a record is settled,
 * and RecordReader walks the record from its head through pieces and entries, flights, the end
 * line and undo notes. The reader keeps one buffered window over the file (bufferAt_, filled_) and
 * a cursor at_, which each parse sets back to where it began when it fails, so another parse can
 * be tried there. While digesting_ is set, every byte read also feeds digest_, so an entry's own
 * digest is checked. failed_ marks a read error, damaged_ a settled record holding bytes that do
 * not parse, and entriesEnd_ where the whole entries end.
 */
#include "record/record_reader.h"

#include <algorithm>

#include "dialogue/stops.h"
#include "record/record_lines.h"

namespace vask {

// The head tells version 2 from 3. For version 3 the last kEndCovers + kLongestEndLine bytes are
// read: for a length of 1000, from is 894 and 106 bytes are read. A nullopt means the size or a
// read failed.
std::optional<RecordEnding> recordEnding(const platform::OpenFile& record) {
  const std::int64_t size = platform::sizeOf(record);
  if (size < 0) return std::nullopt;
  const std::uint64_t length = static_cast<std::uint64_t>(size);
  char head[kRecordHeadBefore.size()];
  std::int64_t got = platform::readFullyAt(record, head, sizeof head, 0);
  if (got < 0) return std::nullopt;
  const bool before = std::string_view(head, static_cast<std::size_t>(got)) == kRecordHeadBefore;
  char tail[kEndCovers + kLongestEndLine];
  const std::size_t want = before ? kRecordEndBefore.size() : sizeof tail;
  const std::uint64_t from = length > want ? length - want : 0;
  got = platform::readFullyAt(record, tail, static_cast<std::size_t>(length - from), from);
  if (got < 0) return std::nullopt;
  // Fewer bytes than the size promised means the file changed under the read; that is taken as
  // open, not as a failure.
  if (static_cast<std::uint64_t>(got) != length - from) return RecordEnding::Open;
  const std::string_view last(tail, static_cast<std::size_t>(got));
  if (before) return last == kRecordEndBefore ? RecordEnding::Settled : RecordEnding::Open;
  if (last.size() < 2 || last.back() != '\n') return RecordEnding::Open;
  // Searching from the byte before the final line feed finds the line feed that ends the line
  // before the last one.
  const std::size_t lineEnd = last.rfind('\n', last.size() - 2);
  if (lineEnd == std::string_view::npos) return RecordEnding::Open;  // no line so short ends the record
  const std::uint64_t at = from + lineEnd + 1;
  const std::uint64_t covered = at > kEndCovers ? at - kEndCovers : 0;
  // When the covered bytes start before what was read, the last line is longer than any end line
  // can be: 106 bytes read and a line of more than 42.
  if (covered < from) return RecordEnding::Open;
  const std::string_view line = last.substr(lineEnd + 1);
  const EndLine expected =
      endLine(at, last.substr(static_cast<std::size_t>(covered - from), static_cast<std::size_t>(at - covered)));
  if (line == expected.view()) return RecordEnding::Settled;
  // Up to its digest, the line the writer would have written there.
  const std::string_view named = expected.view().substr(0, expected.view().rfind(' ') + 1);
  return line.size() == expected.view().size() && line.starts_with(named) ? RecordEnding::Damaged : RecordEnding::Open;
}

// nullopt when the ending could not be read.
std::optional<bool> recordSettled(const platform::OpenFile& record) {
  const std::optional<RecordEnding> ending = recordEnding(record);
  if (!ending) return std::nullopt;
  return *ending == RecordEnding::Settled;
}

void stopDamagedRecord(std::string_view recordName) {
  stopProgram(Stop::ReadFailed, Failure::ReadRecord, recordName, kRecordDamaged);
}

// Refills the window at at_ whenever at_ lies outside it. Returns -1 at the record's end or on a
// failure (only the failure sets failed_), and a byte as unsigned so 0xff is not taken for -1.
int RecordReader::get() {
  if (at_ < bufferAt_ || at_ >= bufferAt_ + filled_) {
    std::int64_t got = platform::readFullyAt(record_, buffer_, sizeof buffer_, at_);
    if (got < 0) failed_ = true;
    if (got <= 0) return -1;
    bufferAt_ = at_;
    filled_ = static_cast<std::size_t>(got);
  }
  const char c = buffer_[at_++ - bufferAt_];
  if (digesting_) digest_.add({&c, 1});
  return static_cast<unsigned char>(c);
}

bool RecordReader::skip(std::uint64_t length) { return take(length, nullptr); }

// Copies the window in parts, refilling it as needed. The return is false when the record ends
// before length bytes, with at_ past what was taken.
bool RecordReader::take(std::uint64_t length, std::string* into) {
  while (length > 0) {
    if (at_ < bufferAt_ || at_ >= bufferAt_ + filled_) {
      std::int64_t got = platform::readFullyAt(record_, buffer_, sizeof buffer_, at_);
      if (got < 0) failed_ = true;
      if (got <= 0) return false;
      bufferAt_ = at_;
      filled_ = static_cast<std::size_t>(got);
    }
    const std::size_t from = static_cast<std::size_t>(at_ - bufferAt_);
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(length, filled_ - from));
    if (digesting_) digest_.add({buffer_ + from, part});
    if (into != nullptr) into->append(buffer_ + from, part);
    at_ += part;
    length -= part;
  }
  return true;
}

bool RecordReader::expect(std::string_view word) {
  for (char c : word)
    if (get() != static_cast<unsigned char>(c)) return false;
  return true;
}

// Takes up to 16 lower-case hex or 20 decimal digits and reports the first byte after them in end:
// "12 " gives 12 with end ' '. The return is false when there are no digits, too many, or the
// record ended.
bool RecordReader::number(std::uint64_t& value, char& end, int base) {
  value = 0;
  int digits = 0;
  for (;;) {
    int c = get();
    int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) {
      end = static_cast<char>(c);
      return digits > 0 && c >= 0;
    }
    if (++digits > (base == 16 ? 16 : 20)) return false;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
}

bool RecordReader::numberThen(std::uint64_t& value, char end, int base) {
  char after = 0;
  return number(value, after, base) && after == end;
}

// "5:hello" reads the number 5, then takes the five bytes into text.
bool RecordReader::counted(std::string& text) {
  std::uint64_t length = 0;
  if (!numberThen(length, ':')) return false;
  // A path may be as long as a run can reach (a tree has no depth limit),
  // but never longer than what the record holds after it: a length torn
  // or written over asks for no more memory than the record's size.
  if (length > sizeof buffer_) {
    const std::int64_t size = platform::sizeOf(record_);
    if (size < 0) failed_ = true;
    if (size < 0 || static_cast<std::uint64_t>(size) < at_ || length > static_cast<std::uint64_t>(size) - at_)
      return false;
  }
  text.clear();
  text.reserve(static_cast<std::size_t>(length));
  return take(length, &text);
}

bool RecordReader::readHead(RecordHead& head) {
  at_ = 0;
  head.method.clear();
  // Only '2' and '3' are known versions, and version_ stays 0 otherwise, which fails the head.
  const int version = expect("vask-record ") ? get() : -1;
  version_ = version == '3' ? 3 : version == '2' ? 2 : 0;
  bool read = version_ != 0 && expect("\n") && expect("time ") && numberThen(head.time, '\n') && expect("folder ") &&
              counted(head.folder) && expect("\ntype ") && counted(head.fileType) && expect("\n");
  // No entry starts with an m: a record without the method's line goes on
  // with its first entry.
  const std::uint64_t afterType = at_;
  if (read && get() == 'm') {
    read = expect("ethod ") && counted(head.method) && expect("\n");
  } else {
    // With no method line, at_ goes back so the first entry is read from its first byte.
    at_ = afterType;
  }
  // Entries start here even when the head failed to read.
  entriesEnd_ = at_;
  return read;
}

// The steps up to the closing line's '=' (consumed).
bool RecordReader::script(RecordEntry& entry) {
  // holdsWholeOld stays true only while no k step is seen: without kept bytes, the old content is
  // the removed bytes alone.
  entry.scriptAt = at_;
  entry.holdsWholeOld = true;
  for (;;) {
    const std::uint64_t stepAt = at_;
    const int kind = get();
    std::uint64_t count = 0;
    switch (kind) {
      case '=':
        entry.scriptLength = stepAt - entry.scriptAt;
        return true;
      case static_cast<char>(ScriptStep::Kept):
        if (!numberThen(count, ';')) return false;
        entry.holdsWholeOld = false;
        break;
      case static_cast<char>(ScriptStep::Inserted):
        if (!numberThen(count, ';')) return false;
        break;
      case static_cast<char>(ScriptStep::Removed):
        if (!numberThen(count, ':') || !skip(count)) return false;
        break;
      case static_cast<char>(ScriptStep::Piece):
        // The piece must have been read before, since a slot of length 0 is a gap left by resize;
        // the entry keeps the piece's offset.
        if (!numberThen(count, ';') || count >= pieces_.size() || pieces_[count].length == 0) return false;
        entry.appendedAt = pieces_[count].at;
        break;
      default:
        return false;
    }
  }
}

// Reads one entry with its pieces, checking its length and digest. An 'e' here means the end line,
// not an entry, and ended_ tells whether it is a whole one.
bool RecordReader::next(RecordEntry& entry) {
  const std::uint64_t start = at_;
  auto notWhole = [&] {
    digesting_ = false;
    at_ = start;
    return false;
  };
  int kind = get();
  if (kind == 'e') {
    at_ = start;
    entriesEnd_ = start;
    ended_ = readEndLine();
    if (!ended_) {
      at_ = start;
      damagedIfSettled();
    }
    return false;
  }
  entriesEnd_ = start;
  at_ = start;
  digest_ = DigestBuilder();
  digesting_ = true;
  // The pieces written with this entry count only if it is whole.
  const std::size_t piecesBefore = pieces_.size();
  auto dropPieces = [&] { pieces_.resize(piecesBefore); };
  while ((kind = get()) == 'p') {
    std::uint64_t index = 0, length = 0;
    // An index past kMostPieces is refused, which bounds how far pieces_ can grow.
    if (!numberThen(index, ' ') || !numberThen(length, ':') || index > kMostPieces) {
      dropPieces();
      return notWhole();
    }
    if (pieces_.size() <= index) pieces_.resize(index + 1);
    pieces_[index] = {at_, length};
    // A piece of length 0 is refused, since that length marks an unfilled slot.
    if (length == 0 || !skip(length) || get() != '\n') {
      dropPieces();
      return notWhole();
    }
  }
  std::string path;
  std::uint64_t newLength = 0, newDigest = 0, entryLength = 0, entryDigest = 0;
  bool whole = (kind == 'E' || kind == 'A' || kind == 'C' || kind == 'P') && expect(" ") && counted(path) &&
               expect(" ") && counted(entry.shown) && expect(" ") && numberThen(entry.identity.device, ' ') &&
               numberThen(entry.identity.inode, ' ') && numberThen(entry.identity.inodeHigh, ' ') &&
               numberThen(entry.oldLength, '\n') && script(entry) && numberThen(newLength, ' ') &&
               numberThen(newDigest, ' ', 16);
  // digested counts from start, so the entry's own digest covers the pieces written before it, the
  // opening line, the script and "=NEW-LENGTH DIGEST ".
  const std::uint64_t digested = at_ - start;
  const Digest digest = digest_.finish();
  digesting_ = false;
  whole = whole && numberThen(entryLength, ' ') && numberThen(entryDigest, '\n', 16) && entryLength == digested &&
          digest.length == digested && digest.value == entryDigest;
  // An A entry must have named a piece; offset 0 never holds one, since the head comes first.
  if (whole && kind == 'A' && entry.appendedAt == 0) whole = false;
  // at_ goes back to the entry's start. In a settled version 3 record no entry is cut off, so
  // bytes that do not parse mark it damaged.
  if (!whole) {
    dropPieces();
    notWhole();
    damagedIfSettled();
    return false;
  }
  entry.kind = static_cast<EntryKind>(kind);
  entry.path = platform::recordedPath(std::move(path));
  entry.newContent = {newDigest, newLength};
  entry.digest = entryDigest;
  entriesEnd_ = at_;
  return true;
}

// An F flight counts only when the bytes after its line match its digest; an S flight's line alone
// is read, and its scratch file is not opened here. Anything else gives an empty Flight with at_
// back at its start.
Flight RecordReader::flight() {
  const std::uint64_t start = at_;
  Flight flight;
  const int kind = get();
  std::uint64_t length = 0, value = 0;
  if (kind == 'F' && expect(" ") && numberThen(length, ' ') && numberThen(value, '\n', 16)) {
    flight.at = at_;
    flight.content = {value, length};
    std::optional<Digest> held = digestOfFile(record_, flight.at, length);
    // Not there whole is a flight cut off; there and not read is a failure,
    // and the flight must not be taken for one never written.
    if (!held) {
      const std::int64_t size = platform::sizeOf(record_);
      // The record reaching past the flight's end means its bytes were there and the read failed.
      if (size < 0 || static_cast<std::uint64_t>(size) >= flight.at + length) failed_ = true;
    }
    // A digest that differs leaves the flight taken for none, as when it was cut off or written
    // over.
    if (held && *held == flight.content) {
      flight.kind = Flight::Kind::Content;
      at_ = flight.at + length;
      return flight;
    }
  } else if (kind == 'S' && expect(" ") && counted(flight.scratchName) && expect(" ") && numberThen(length, ' ') &&
             numberThen(value, '\n', 16)) {
    flight.content = {value, length};
    flight.kind = Flight::Kind::Scratch;
    return flight;
  }
  at_ = start;
  return Flight{};
}

// Builds the end line a version 3 writer would put at this offset from the up to 64 bytes before
// it, and matches it byte for byte.
bool RecordReader::readEndLine() {
  const std::uint64_t start = at_;
  if (version_ == 2) return expect(kRecordEndBefore);
  char before[kEndCovers];
  const std::uint64_t from = start > kEndCovers ? start - kEndCovers : 0;
  const std::int64_t got = platform::readFullyAt(record_, before, static_cast<std::size_t>(start - from), from);
  if (got < 0) failed_ = true;
  if (got != static_cast<std::int64_t>(start - from)) return false;
  return expect(endLine(start, {before, static_cast<std::size_t>(got)}).view());
}

void RecordReader::damagedIfSettled() {
  // Only a version 3 record's ending can be checked; a version 2 one is never marked damaged here.
  if (version_ == 3 && recordSettled(record_) == true) damaged_ = true;
}

// Reads the note's numbers, then rebuilds the whole note from them and matches it, so a note is
// taken only when its NOTE-DIGEST fits its offset and text.
bool RecordReader::nextUndoNote(UndoNote& note) {
  const std::uint64_t start = at_;
  note = UndoNote{};
  note.at = start;
  if (version_ == 2) {
    if (expect(kUndoNote) && numberThen(note.index, '\n')) return true;
    at_ = start;
    return false;
  }
  std::uint64_t entryDigest = 0, value = 0;
  const bool noteStart = expect(kUndoNote);
  if (noteStart && numberThen(note.index, ' ') && numberThen(entryDigest, ' ', 16) && numberThen(value, '\n', 16)) {
    at_ = start;
    if (expect(undoNoteLine(start, note.index, entryDigest))) {
      note.entryDigest = entryDigest;
      return true;
    }
  }
  at_ = start;
  if (!noteStart) {
    // The record's end, the end line, or a flight cut off.
    const bool atEnd = get() < 0;
    at_ = start;
    if (atEnd || readEndLine()) {
      at_ = start;
      return false;
    }
    at_ = start;
    damagedIfSettled();
    return false;
  }
  // A note the undo was cut off writing is cut at a page boundary inside it,
  // or by the record's end, and only in a record left unsettled.
  const std::int64_t size = platform::sizeOf(record_);
  if (size < 0) failed_ = true;
  // A note starting at 4090 crosses the page end at 4096 and may have been cut there; one at 100
  // could only have been cut by the record's end before 157.
  const std::uint64_t pageEnd = (start / kPageSize + 1) * kPageSize;
  const bool cut =
      pageEnd < start + kLongestUndoNote || (size >= 0 && static_cast<std::uint64_t>(size) < start + kLongestUndoNote);
  // Bytes that start a note but do not parse are damage unless a cut explains them in a record
  // left unsettled.
  if (!cut || recordSettled(record_) == true) damaged_ = true;
  return false;
}

// The end line written again once an undo has nothing in flight; at_ goes back when none is there.
bool RecordReader::settledAfterNotes() {
  const std::uint64_t start = at_;
  if (readEndLine()) return true;
  at_ = start;
  return false;
}

}  // namespace vask
