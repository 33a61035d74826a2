#pragma once
// The record of a run: before a run touches a file, the file's old content
// (for "Insert in the end" only its old length), its path as the system names
// it, its identity, its old length and a digest of the content the run is
// about to write are appended to the run's record in the state folder, so
// that `vask --undo` can put every file back and a start after a run cut off
// can repair the file it was writing. The record is streamed: the old content
// goes from the buffer that already holds it, or from the file inside the
// kernel, never gathered in memory.
//
// Each run writes a record of its own, locked while the run goes; when a run
// that edited something ends, the records of earlier runs go. A record that
// cannot be written stops the run before the file is touched.
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/digest.h"
#include "platform/files.h"
#include "platform/system_path.h"

namespace vask {

// Which file an entry is about: its path from anywhere, and its identity.
struct FileOnRecord {
  platform::SystemPath path;
  platform::FileIdentity identity;
};

// The settings the question of `vask --undo` shows; called when a run starts.
void startRecord(std::string_view folderTyped, std::string_view fileType);

// A file about to be written over whose old content is all in memory.
void recordOldContent(const FileOnRecord& file, std::string_view oldContent, const Digest& newContent);

// The same, the old content copied from the file itself (oldLength bytes).
void recordOldContentOf(const FileOnRecord& file, const platform::OpenFile& source, std::uint64_t oldLength,
                        const Digest& newContent);

// A file about to grow by the appended pieces: its old length and those
// bytes are its whole record. They tell the bytes of this run from what
// another program appended meanwhile.
void recordAppend(const FileOnRecord& file, std::uint64_t oldLength, std::span<const std::string_view> appended);

// A chain file about to be created (its identity not known yet).
void recordCreating(const platform::SystemPath& path);

// A chain file just created, before anything is written to it; when the entry
// cannot be written, the empty file goes before the run stops.
void recordCreated(const FileOnRecord& file, const Digest& newContent);

// The file of the last entry was left untouched after all (it changed before
// the write began, and the run stops): its entry goes, so that the next start
// takes it for no half-written file and writes no old content over what
// another program wrote.
void withdrawLastEntry();

// At the end of a run: the record is marked whole, and the records of earlier
// runs go; a run that recorded nothing leaves no record and keeps the old one.
void endRecord();

}  // namespace vask
