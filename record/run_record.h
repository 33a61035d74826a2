#pragma once
// The record of a run: before a run touches a file, what the run takes out
// of it and where (never what it leaves in place) is appended to the run's
// record in the state folder, with the file's path and identity and a digest
// of the content the run is about to write, so that `vask --undo` can rebuild
// the old content from the new and put every file back. While a file is
// written over, what sets it right if the write is cut off follows its entry
// (its old content when it fits in memory, else the name of the scratch file
// beside the record that holds its new content), and the next entry is
// written over it: those pages are reused, file after file.
//
// Each run writes a record of its own, locked while the run goes. The records
// of earlier runs stay, so that runs can be taken back one after the other,
// within the bound of the history (run_history.h). A record that cannot be
// written stops the run before the file is touched.
//
// record_file.cpp keeps the file of the record (its start, the stream
// scratch, its end); run_record.cpp makes each kind of entry.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"
#include "platform/system_path.h"
#include "record/digest.h"
#include "record/edit_log.h"

namespace vask {

// Which file an entry is about: its path from anywhere, its identity, and
// its name as the run announced it, for the messages that name it later.
struct FileOnRecord {
  platform::SystemPath path;
  platform::FileIdentity identity;
  std::string_view shown;
};

// The settings `vask --undo` and `vask --show` name; called when a run starts.
void startRecord(std::string_view folderTyped, std::string_view fileType, std::string_view method);

// A file about to be rewritten, oldLength bytes long: its entry begins, and
// the log returned, handed to the rewrite, puts the rewrite's changes in it
// as they are made.
EditLog& beginRewriteEntry(const FileOnRecord& file, std::uint64_t oldLength);

// The rewrite kept the whole new content in memory; oldContent is the file as
// it was. The entry ends, and the old content follows it while the file is
// written over: one write, before the file is touched.
void endRewriteInMemory(std::string_view oldContent, const Digest& newContent);

// The rewrite left the file as it was, and it is not written (--only-changed):
// the entry begun goes, as if never begun.
void abandonRewriteEntry();

// The rewrite streamed the new content into streamScratch(): the entry ends,
// and that file is named after it while the file is written over.
void endRewriteStreamed(const Digest& newContent);

// The scratch file beside the record, for a new content too large for
// memory: it outlives a kill, and a reboot, as the record does. Created with
// the record; removed when the process ends, unless a file is being written
// from it.
const platform::OpenFile& streamScratch();
std::string streamScratchPath();
// A write to it that failed, told as the state folder's (full, or not written).
[[noreturn]] void stopOnStreamScratchWriteError();

// A file about to be written over whole: oldLength bytes of it, read from
// source, are what the run takes out (read into the entry when they fit in
// it, else copied from file to file).
void recordReplaced(const FileOnRecord& file, const platform::OpenFile& source, std::uint64_t oldLength,
                    const Digest& newContent);

// A file about to grow by the appended pieces: its old length and those
// bytes are its whole record. They tell the bytes of this run from what
// another program appended meanwhile.
void recordAppend(const FileOnRecord& file, std::uint64_t oldLength, std::span<const std::string_view> appended);

// A chain file about to be created (its identity not known yet).
void recordCreating(const platform::SystemPath& path, std::string_view shown);

// A chain file just created, before anything is written to it; when the entry
// cannot be written, the empty file goes before the run stops.
void recordCreated(const FileOnRecord& file, const Digest& newContent);

// The file of the last entry holds its whole new content now.
void fileWritten();

// The run is about to wait for another program: between two files, the
// record is settled first, so that a kill or a reboot during a wait of any
// length leaves no flight of a file already written for the next start.
void settleBeforeWaiting();

// The file of the last entry was left untouched after all (it changed before
// the write began, and the run stops): its entry goes, so that the next start
// takes it for no half-written file and writes no old content over what
// another program wrote.
void withdrawLastEntry();

// At the end of a run: the record is marked whole, and the history is kept
// within its bound; a run that recorded nothing leaves no record. A failure
// to mark it whole is said, and stops with a failed write.
void endRecord();

}  // namespace vask
