/*
 * Formats the lines a record's writers put into it, each number printed with snprintf into a fixed
 * buffer and each path or name given as LENGTH:BYTES. The end line and the undo note carry digests
 * computed with digestOf over a sequence of pieces. That sequence is the bytes before the line
 * followed by the line's own prefix, or the note's offset followed by its text. writeEndLine reads
 * the covered bytes from the record itself when the caller has not kept them.
 */
#include "record/record_lines.h"

#include <cinttypes>
#include <cstdio>

namespace vask {
namespace {

// One format fills both values; a format with a single conversion ignores b, as undoNoteLine does
// with its 0. 64 bytes hold two 20-digit numbers with their separators.
std::string numbers(const char* format, std::uint64_t a, std::uint64_t b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string counted(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

std::string entryLine(EntryKind kind, std::string_view path, std::string_view shown,
                      const platform::FileIdentity& identity, std::uint64_t oldLength) {
  // 128 bytes hold the four numbers of up to 20 digits each, their spaces and the line feed (85
  // bytes).
  char text[128];
  std::snprintf(text, sizeof text, " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", identity.device,
                identity.inode, identity.inodeHigh, oldLength);
  std::string line(1, static_cast<char>(kind));
  line += ' ';
  line += counted(path);
  line += ' ';
  line += counted(shown);
  line += text;
  return line;
}

std::string closingStart(const Digest& newContent) {
  return numbers("=%" PRIu64 " %016" PRIx64 " ", newContent.length, newContent.value);
}

std::string closingEnd(const Digest& entry) {
  return numbers("%" PRIu64 " %016" PRIx64 "\n", entry.length, entry.value);
}

std::string contentFlight(const Digest& content) {
  return numbers("F %" PRIu64 " %016" PRIx64 "\n", content.length, content.value);
}

std::string scratchFlight(std::string_view scratchName, const Digest& content) {
  return "S " + counted(scratchName) + numbers(" %" PRIu64 " %016" PRIx64 "\n", content.length, content.value);
}

EndLine endLine(std::uint64_t at, std::string_view before) {
  EndLine line;
  // For at 1234 the prefix is "end 1234 " (word 9). The digest covers before followed by that
  // prefix, then 16 hex digits and a line feed are added: 26 bytes, within kLongestEndLine.
  const int word = std::snprintf(line.text, sizeof line.text, "end %" PRIu64 " ", at);
  const std::string_view pieces[] = {before, {line.text, static_cast<std::size_t>(word)}};
  const int digest = std::snprintf(line.text + word, sizeof line.text - static_cast<std::size_t>(word),
                                   "%016" PRIx64 "\n", digestOf(pieces).value);
  line.length = static_cast<std::size_t>(word + digest);
  return line;
}

std::size_t writeEndLine(const platform::OpenFile& record, std::uint64_t at, RecordVersion version,
                         std::optional<std::string_view> before) {
  switch (version) {
    case RecordVersion::Two: {
      const std::string_view end[] = {kRecordEndBefore};
      return platform::writeAllAt(record, end, at) ? kRecordEndBefore.size() : 0;
    }
    case RecordVersion::Three:
      break;
  }
  char read[kEndCovers];
  if (!before) {
    // Near the record's start fewer bytes are covered: at 40 reads bytes 0 to 40. A short read
    // returns 0 instead of writing a line whose digest a reader would not match.
    const std::uint64_t from = at > kEndCovers ? at - kEndCovers : 0;
    const std::int64_t got = platform::readFullyAt(record, read, static_cast<std::size_t>(at - from), from);
    if (got != static_cast<std::int64_t>(at - from)) return 0;
    before = std::string_view(read, static_cast<std::size_t>(got));
  }
  const EndLine line = endLine(at, *before);
  const std::string_view pieces[] = {line.view()};
  return platform::writeAllAt(record, pieces, at) ? line.length : 0;
}

std::uint64_t undoNoteDigest(std::uint64_t at, std::string_view noteUpToDigest) {
  const std::string offset = std::to_string(at) + " ";
  const std::string_view pieces[] = {offset, noteUpToDigest};
  return digestOf(pieces).value;
}

std::string undoNoteLine(std::uint64_t at, std::uint64_t index, std::uint64_t entryDigest, RecordVersion version) {
  switch (version) {
    case RecordVersion::Two:
      return std::string(kUndoNote) + std::to_string(index) + "\n";
    case RecordVersion::Three:
      break;
  }
  const std::string note = std::string(kUndoNote) + numbers("%" PRIu64 " %016" PRIx64 " ", index, entryDigest);
  // The note's digest covers its offset and its text up to the digest, so the same note found at
  // another offset does not match.
  return note + numbers("%016" PRIx64 "\n", undoNoteDigest(at, note), 0);
}

}  // namespace vask
