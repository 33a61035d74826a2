#pragma once
// How a record is laid out, shared by its writer and its reader.
//
//   vask-record 1\n
//   time SECONDS\n
//   folder LENGTH:BYTES\n
//   type LENGTH:BYTES\n
//   then one entry per file, in the order the files were touched:
//   KIND LENGTH:PATH DEVICE INODE OLD-LENGTH NEW-LENGTH DIGEST\n, then for
//   kind E the OLD-LENGTH bytes of the old content, for kind A the
//   NEW-LENGTH bytes appended
//   end\n, once the run ended
//   u INDEX\n, written by an undo before it puts back entry INDEX (from 0)
//
// KIND is E (written over: the old content follows), A (appended to: the old
// length and the bytes appended are enough, even when another program
// appended to the file between the look at its length and the append), C (created by the chain) or P (a chain file
// about to be created, its identity not known yet: written before the create, so that a kill between the create and the
// C entry leaves a name the repair knows). DIGEST is that of the new content (for A, of the bytes appended), in
// hexadecimal. Numbers are decimal. Paths and typed values are length-counted, so any byte may be in them.
#include <string_view>

namespace vask {

inline constexpr std::string_view kRecordHead = "vask-record 1\n";
inline constexpr std::string_view kRecordEnd = "end\n";
inline constexpr std::string_view kUndoNote = "u ";
inline constexpr std::string_view kRecordPrefix = "run-";
inline constexpr std::string_view kRecordSuffix = ".record";

enum class EntryKind : char { WrittenOver = 'E', Appended = 'A', Created = 'C', Creating = 'P' };

}  // namespace vask
