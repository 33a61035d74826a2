#pragma once
// How a record is laid out, shared by its writer and its reader.
//
//   vask-record 3\n
//   time SECONDS\n
//   folder LENGTH:BYTES\n
//   type LENGTH:BYTES\n
//   method LENGTH:BYTES\n, the method's name as its menu lists it (records
//     made before it was kept have no such line, and still read)
//   then, in the order the files were touched, one entry per file:
//   KIND LENGTH:PATH LENGTH:NAME DEVICE INODE INODE-HIGH OLD-LENGTH\n
//   SCRIPT
//   =NEW-LENGTH DIGEST ENTRY-LENGTH ENTRY-DIGEST\n
//   end AT DIGEST\n, once the run ended
//
// PATH is the file's path as the system reads it from anywhere, NAME the
// file's name as the run announced it, for messages. KIND is E (rewritten: the script leads from the new content back
// to the old), A (appended to: the script names the piece appended, see below), C (created by the chain) or P (a chain
// file about to be created, its identity not known yet: written before the create, so that a kill between the create
// and the C entry leaves a name the repair knows; it is withdrawn when a
// file of that name turns out to be there already). DIGEST is that of the new
// content (for A, of the bytes appended), in hexadecimal. ENTRY-LENGTH and
// ENTRY-DIGEST are those of the entry's bytes before ENTRY-LENGTH: an entry
// cut off, or one written over by a later one, is never taken for whole.
//
// The script is the run's changes to that file as steps over its old
// content, in order: kN; (N bytes kept), iN; (N bytes the run inserted,
// found in the new content), rN:BYTES (N bytes the run removed, kept here).
// The old content is the new content with the inserted bytes taken out and
// the removed ones put back: a record grows with what a run changes, not with
// the size of the files it edits.
//
// What a run appends is the same for many files: each different piece is
// written once, as pINDEX LENGTH:BYTES\n before the first entry that uses it,
// and an A entry's script is aINDEX; (the piece appended).
//
// While a file is written over, what is needed to set it right if the write
// is cut off follows its entry (the flight), and the next entry is written
// over it:
//   F LENGTH DIGEST\n then the LENGTH bytes of the file's old content, or
//   S LENGTH:NAME CONTENT-LENGTH DIGEST\n: the scratch file NAME, beside the
//   record, holds the new content (of that digest) the file is being
//   written with.
// An undo notes each file before it puts it back, after the end line:
//   u INDEX ENTRY-DIGEST NOTE-DIGEST\n, followed by the flight of that file (F
//   with the content the undo is writing, or S naming the scratch file that
//   holds it, its digest 0: the undo made it just before), and an end line
//   again once nothing is in flight (an undo stopped between two files).
// ENTRY-DIGEST is the ENTRY-DIGEST of the entry at INDEX (counted from 0), so
// that a note changed by one digit names no other file; NOTE-DIGEST is that
// of the note's offset in decimal, a space and the note up to it.
//
// AT in an end line is the line's own offset, and DIGEST that of the
// kEndCovers bytes before it (fewer at the record's start) followed by
// "end AT ": whether a record is settled is told by its last line alone,
// read with the bytes before it, and never by bytes that a flight's content
// could end with as well (a file's old content ending in "end" and a line
// feed, or in a copy of a record's own last line, which names another offset).
//
// A record of the version before (vask-record 2) is read as it was written:
// its end line is end\n, its notes u INDEX\n.
//
// Numbers are decimal but for digests. Paths and typed values are
// length-counted, so any byte may be in them.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vask {

inline constexpr std::string_view kRecordHead = "vask-record 3\n";
inline constexpr std::string_view kRecordHeadBefore = "vask-record 2\n";
inline constexpr std::string_view kRecordEndBefore = "end\n";
inline constexpr std::string_view kRecordEndWord = "end ";
inline constexpr std::string_view kUndoNote = "u ";
inline constexpr std::size_t kEndCovers = 64;
// A write cut off by a kill leaves its bytes up to a boundary of these.
inline constexpr std::uint64_t kPageSize = 4096;
// "end " AT DIGEST: at most 4 + 20 + 1 + 16 + 1 bytes.
inline constexpr std::size_t kLongestEndLine = 42;
// u INDEX ENTRY-DIGEST NOTE-DIGEST: at most 2 + 20 + 1 + 16 + 1 + 16 + 1 bytes.
inline constexpr std::size_t kLongestUndoNote = 57;
inline constexpr std::string_view kRecordPrefix = "run-";
inline constexpr std::string_view kRecordSuffix = ".record";
inline constexpr std::string_view kScratchSuffix = ".scratch";

// Which layout a record was written in: a record is always added to (an end
// line, an undo's note) in its own.
enum class RecordVersion { Two, Three };

enum class EntryKind : char { WrittenOver = 'E', Appended = 'A', Created = 'C', Creating = 'P' };

enum class ScriptStep : char { Kept = 'k', Inserted = 'i', Removed = 'r', Piece = 'a' };

// The most pieces the writer remembers; past them the last one is written
// again under its index (never the case with the pieces a run makes: a line
// end, the text and the marker in each style and encoding).
inline constexpr std::size_t kMostPieces = 32;

}  // namespace vask
