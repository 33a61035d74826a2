#pragma once
// Reading a record of a run back, one entry at a time through a small buffer:
// the scripts and old contents stay in the record file, and only their
// offsets are handed on. An entry is taken only when its closing line's
// length and digest match what precedes it, so that one cut off, or one a
// later entry was written over, is never taken for whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/system_path.h"
#include "record/digest.h"
#include "record/record_format.h"

namespace vask {

struct RecordHead {
  std::uint64_t time = 0;  // seconds since 1970
  std::string folder;      // as typed
  std::string fileType;
  std::string method;  // as the method menu names it; empty in a record made before it was kept
};

struct RecordEntry {
  EntryKind kind = EntryKind::WrittenOver;
  platform::SystemPath path;
  std::string shown;  // as the run announced it
  platform::FileIdentity identity;
  std::uint64_t oldLength = 0;
  Digest newContent;         // for Appended: of the bytes appended
  std::uint64_t digest = 0;  // the ENTRY-DIGEST of its closing line, which an undo's note names
  // Where in the record the script lies (WrittenOver).
  std::uint64_t scriptAt = 0;
  std::uint64_t scriptLength = 0;
  // The script keeps no byte of the new content: it holds the whole old one.
  bool holdsWholeOld = false;
  // Where in the record the bytes appended lie (Appended).
  std::uint64_t appendedAt = 0;
};

// What follows the last entry of a run cut off, or an undo's note: what sets
// the file being written right.
struct Flight {
  enum class Kind { None, Content, Scratch } kind = Kind::None;
  Digest content;           // of the content, or of what the scratch file holds
  std::uint64_t at = 0;     // Content: where its bytes begin in the record
  std::string scratchName;  // Scratch: beside the record
};

// An undo's note: the entry it names, and where it begins.
struct UndoNote {
  std::uint64_t index = 0;
  std::optional<std::uint64_t> entryDigest;  // none in a record of the version before
  std::uint64_t at = 0;
};

// How a record ends, told by its last line and the bytes before it (a few
// hundred read, whatever its size): settled; open (a run or an undo going on,
// or cut off); or damaged, its last line an end line that names its own
// offset but not the bytes before it, which no cut leaves. None when it
// cannot be read.
enum class RecordEnding { Settled, Open, Damaged };
std::optional<RecordEnding> recordEnding(const platform::OpenFile& record);

// Whether the record was left settled; none when it cannot be read.
std::optional<bool> recordSettled(const platform::OpenFile& record);

// The reason a damaged record is refused with.
inline constexpr std::string_view kRecordDamaged = "it is damaged: its lengths and digests do not match what it holds";

// Ends the process with status 2, naming the record (recordName) and why.
[[noreturn]] void stopDamagedRecord(std::string_view recordName);

class RecordReader {
 public:
  explicit RecordReader(const platform::OpenFile& record) : record_(record) {}

  // False when the record does not start as a record of this vask does.
  bool readHead(RecordHead& head);
  // The next whole entry; false at the end of the entries, or at an entry the
  // record holds only part of.
  bool next(RecordEntry& entry);
  // After next returned false: whether the run marked its record whole.
  bool ended() const { return ended_; }
  // A read of the record failed (not its end): nothing read can be trusted
  // to be all there is.
  bool failed() const { return failed_; }
  // What was read is neither whole nor what a cut could have left (a
  // settled record whose entry, end line or note does not read whole, a
  // note that no cut could have torn): nothing of it may be applied.
  bool damaged() const { return damaged_; }
  // After readHead: the layout the record was written in.
  RecordVersion version() const { return version_ == 2 ? RecordVersion::Two : RecordVersion::Three; }
  // Where the entries end (before the end line).
  std::uint64_t entriesEnd() const { return entriesEnd_; }
  // The flight at the reader's place, whole and checked, or none.
  Flight flight();
  // After the end: the next note of an undo, the entry it was about to put
  // back, and where the note begins; false when there is none (or it is
  // damaged()).
  bool nextUndoNote(UndoNote& note);
  // After the notes: whether the record ends with a second end line (an
  // undo stopped between two files, every file it noted put back whole).
  bool settledAfterNotes();
  std::uint64_t at() const { return at_; }

 private:
  int get();
  bool expect(std::string_view word);
  // Digits, then the byte after them, which is consumed and returned in end.
  bool number(std::uint64_t& value, char& end, int base = 10);
  bool numberThen(std::uint64_t& value, char end, int base = 10);
  bool counted(std::string& text);
  bool skip(std::uint64_t length);
  // The next length bytes, added to into unless it is null.
  bool take(std::uint64_t length, std::string* into);
  bool script(RecordEntry& entry);
  // An end line at the reader's place, read whole and checked.
  bool readEndLine();
  // What failed to read whole is damage in a settled record: no cut
  // leaves one settled.
  void damagedIfSettled();

  const platform::OpenFile& record_;
  char buffer_[1 << 14];
  std::uint64_t bufferAt_ = 0;  // record offset of buffer_[0]
  std::size_t filled_ = 0;
  std::uint64_t at_ = 0;  // record offset of the next byte
  std::uint64_t entriesEnd_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool damaged_ = false;
  int version_ = 3;
  // The bytes of the entry being read, as they are read.
  DigestBuilder digest_;
  bool digesting_ = false;
  struct PieceAt {
    std::uint64_t at = 0;
    std::uint64_t length = 0;
  };
  std::vector<PieceAt> pieces_;
};

}  // namespace vask
