#pragma once
// The lines of a record that its writers make (the run's record, and an
// undo's notes in it), in the layout record_format.h describes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "record/digest.h"
#include "record/record_format.h"

namespace vask {

// LENGTH:BYTES
std::string counted(std::string_view text);

// The line that opens an entry, up to its script.
std::string entryLine(EntryKind kind, std::string_view path, std::string_view shown,
                      const platform::FileIdentity& identity, std::uint64_t oldLength);

// The start of an entry's closing line, which the entry's digest covers
// ("=NEW-LENGTH NEW-DIGEST "), and its end ("ENTRY-LENGTH ENTRY-DIGEST\n").
std::string closingStart(const Digest& newContent);
std::string closingEnd(const Digest& entry);

// The flights: the old content (or the content an undo writes) follows this
// line; or the scratch file name holds the new content.
std::string contentFlight(const Digest& content);
std::string scratchFlight(std::string_view scratchName, const Digest& content);

// The end line at offset at, before: the kEndCovers bytes of the record
// before it (fewer when at is smaller). Made without allocating: a record is
// settled on the way out after memory ran out, too.
struct EndLine {
  char text[kLongestEndLine + 1];
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
};
EndLine endLine(std::uint64_t at, std::string_view before);
// The end line written at offset at of the record, after the bytes before
// it, when not given, are read; its length, or 0 when the read or the
// write failed.
std::size_t writeEndLine(const platform::OpenFile& record, std::uint64_t at, RecordVersion version,
                         std::optional<std::string_view> before = std::nullopt);

// An undo's note at offset at, naming the entry at index by its digest.
std::string undoNoteLine(std::uint64_t at, std::uint64_t index, std::uint64_t entryDigest,
                         RecordVersion version = RecordVersion::Three);
// The digest a note at offset at ends with, of its text before it.
std::uint64_t undoNoteDigest(std::uint64_t at, std::string_view noteUpToDigest);

}  // namespace vask
