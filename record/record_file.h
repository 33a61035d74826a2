#pragma once
// The file of this run's record while its entries are written, shared by the
// writer's two sources and included by no other: record_file.cpp keeps the
// file, gathers each entry and writes it with its flight, settles the record
// on every way out and ends it; run_record.cpp makes the entries of each
// kind (run_record.h) and the script of a rewrite.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/state_folder.h"
#include "platform/system_path.h"
#include "record/digest.h"
#include "record/record_format.h"
#include "record/run_record.h"

namespace vask {

// An entry is gathered here and written with its flight in one write; only a
// script larger than this goes to the record in more than one.
constexpr std::size_t kPendingCapacity = 1 << 16;
extern char pendingBytes[kPendingCapacity];
extern std::size_t pendingLength;

struct Piece {
  std::string bytes;
  Digest digest;
};

struct ThisRunsRecord {
  const platform::StateFolder* state = nullptr;
  platform::OpenFile file;
  std::string name;
  std::string head;  // written with the first entry
  bool headWritten = false;
  std::uint64_t length = 0;       // where the whole entries end
  std::uint64_t lastEntryAt = 0;  // where the last whole entry begins
  std::uint64_t flushed = 0;      // bytes of the entry being made already in the record
  std::uint64_t extent = 0;       // how far the record file reaches (a flight may lie past length)
  // The last bytes before length, which the end line's digest covers,
  // kept as they are written so that ending costs no read; not known after
  // an entry is withdrawn (then they are read).
  char tail[kEndCovers];
  std::size_t tailLength = 0;
  bool tailKnown = true;
  DigestBuilder entryDigest;
  bool inFlight = false;  // the file of the last entry is being written over
  bool flightNeedsScratch = false;
  platform::OpenFile scratch;
  std::string scratchName;
  std::array<Piece, kMostPieces> pieces;
  std::size_t pieceCount = 0;
};
extern ThisRunsRecord thisRunsRecord;

[[noreturn]] void stopUnwritable(std::string_view reason);

// The record file is created with the first entry (or the stream scratch);
// removeOnFailure, when given, is removed before a failure stops the run.
void openRecord(const platform::SystemPath* removeOnFailure);

// The gathered bytes of the entry being made, written to the record.
void flushPending();

// Bytes of the entry being made, which its digest covers.
void putInEntry(std::string_view bytes);

void beginEntry(EntryKind kind, const FileOnRecord& file, std::uint64_t oldLength,
                const platform::SystemPath* removeOnFailure = nullptr);

// The entry's closing line, then its flight, in the write that ends it.
void endEntry(const Digest& newContent, std::span<const std::string_view> flight = {},
              const platform::SystemPath* removeOnFailure = nullptr);

}  // namespace vask
