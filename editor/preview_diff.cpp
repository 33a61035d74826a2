/*
 * Builds the unified diff of one file from the kept, inserted and removed calls a rewrite makes as
 * it streams, reading the old content again by offset to find its lines. Kept bytes of the lines
 * in hand stay "paired" on both sides until an insertion or removal breaks the pair; then the kept
 * bytes already seen are copied to the new side too. The added lines of a change wait in
 * spools.added, the lines of a hunk in spools.hunk, and closed hunks with their headers go to
 * spools.file. Up to three unchanged lines wait as offsets in a ring to become leading context.
 * finish closes the last line and hunk and sets the totals.
 */
#include "editor/preview_diff.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "dialogue/stops.h"
#include "platform/process.h"
#include "platform/unicode.h"

namespace vask {
namespace {

// These buffers are shared by every FileDiff: oldChunk by advanceOld, lineChunk by emitOld and
// newTextFromOld.
constexpr std::size_t kChunk = 256 * 1024;
char oldChunk[kChunk];
char lineChunk[64 * 1024];

constexpr std::string_view kNoLineEnd = "\n\\ No newline at end of file\n";
// "START,COUNT" at end, which has room for two numbers; returns the end. An
// empty range is told by the line before it.
char* putRange(char* end, std::uint64_t start, std::uint64_t count) {
  // Each number has 20 characters of room, enough for any 64-bit value; an empty range names the
  // line before it, so start 5 with count 0 gives "4,0".
  end = std::to_chars(end, end + 20, count == 0 ? start - 1 : start).ptr;
  *end++ = ',';
  return std::to_chars(end, end + 20, count).ptr;
}

}  // namespace

FileDiff::FileDiff(DiffSpools& spools, const platform::OpenFile& old, FileEncoding oldEncoding,
                   FileEncoding newEncoding, std::string_view name, const InsertLines& insertLines,
                   NearMatch* nearMatch)
    : FileDiff(spools, fileContent_, oldEncoding, newEncoding, name, insertLines, nearMatch) {
  // old_ is already bound to fileContent_ by the delegated constructor; only its file pointer is
  // set here, before any read.
  fileContent_.file = &old;
}

FileDiff::FileDiff(DiffSpools& spools, OldContent& old, FileEncoding oldEncoding, FileEncoding newEncoding,
                   std::string_view name, const InsertLines& insertLines, NearMatch* nearMatch)
    : spools_(spools),
      old_(old),
      oldEncoding_(oldEncoding),
      newEncoding_(newEncoding),
      name_(name),
      insertLines_(insertLines),
      nearMatch_(nearMatch != nullptr && nearMatch->active() && oldEncoding == FileEncoding::Utf8 ? nearMatch
                                                                                                  : nullptr) {
  // The spools are shared by the files of a preview, so what an earlier file left is dropped.
  spools_.file.clear();
  spools_.hunk.clear();
  spools_.added.clear();
}

// UTF-8 needs only memchr; in UTF-16 a code unit's first byte is carried in scan across calls and
// checked when the odd byte comes, so {0x0A, 0x00} at offsets 4 and 5 in little-endian returns 2
// even when split over two pieces.
std::size_t FileDiff::lineLength(std::string_view bytes, std::uint64_t at, Scan& scan, FileEncoding encoding) {
  if (encoding == FileEncoding::Utf8) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
  }
  // A code unit starts at an even offset: the mark is the first.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int byte = static_cast<unsigned char>(bytes[i]);
    if ((at + i) % 2 == 1 && scan.previous >= 0) {
      const char unit[2] = {static_cast<char>(scan.previous), static_cast<char>(byte)};
      scan.previous = -1;
      if (isUnit(unit, '\n', encoding)) return i + 1;
    } else {
      scan.previous = byte;
    }
  }
  return std::string_view::npos;
}

// Matches by address and size, not content: only the very buffers of insertLines count as the
// text, so equal bytes from elsewhere are not counted as an insertion.
bool FileDiff::isText(std::string_view bytes) const {
  const std::string_view forms[] = {insertLines_.lineFeed,    insertLines_.carriageReturnLineFeed,
                                    insertLines_.utf16[0][0], insertLines_.utf16[0][1],
                                    insertLines_.utf16[1][0], insertLines_.utf16[1][1]};
  return std::any_of(std::begin(forms), std::end(forms),
                     [&](std::string_view form) { return form.data() == bytes.data() && form.size() == bytes.size(); });
}

void FileDiff::kept(std::uint64_t length) {
  if (length == 0) return;
  totals_.nothingKeptAfterLastText = false;
  advanceOld(length, true);
}

void FileDiff::removed(std::string_view bytes) { removedLength(bytes.size()); }

void FileDiff::removedLength(std::uint64_t length) {
  if (length > 0) advanceOld(length, false);
}

// A short read stops the program, since the file no longer holds the length the rewrite reported.
void FileDiff::advanceOld(std::uint64_t length, bool keptBytes) {
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length));
    std::int64_t got = old_.readAt(oldChunk, want, oldPos_);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name_);
    if (static_cast<std::size_t>(got) != want) stopProgram(Stop::ReadFailed, Failure::Read, name_, kChangedWhileEdited);
    std::string_view bytes(oldChunk, want);
    while (!bytes.empty()) {
      const std::size_t line = lineLength(bytes, oldPos_, oldScan_, oldEncoding_);
      const bool endsLine = line != std::string_view::npos;
      const std::size_t size = endsLine ? line : bytes.size();
      oldSegment(bytes.substr(0, size), endsLine, keptBytes);
      bytes.remove_prefix(size);
    }
    length -= want;
  }
}

// Kept bytes begun when neither side has a line in hand start a pair; otherwise they go to both
// sides and end as a removed and an added line. Removed bytes break any pair and add to the old
// side only.
void FileDiff::oldSegment(std::string_view bytes, bool endsLine, bool keptBytes) {
  if (nearMatch_ != nullptr) nearMatch_->feed(bytes);
  if (keptBytes) {
    if (!oldHas_ && !newHas_) paired_ = true;
    if (!paired_) {
      enterChange();
      newText(bytes);
    }
    oldHas_ = newHas_ = true;
    oldPos_ += bytes.size();
    newPos_ += bytes.size();
    if (!endsLine) return;
    if (paired_) {
      contextLine(false);
    } else {
      completeOld(false);
      completeNew(false);
    }
    return;
  }
  if (paired_) breakPair();
  enterChange();
  oldHas_ = true;
  oldPos_ += bytes.size();
  if (endsLine) completeOld(false);
}

// A partial old line in hand counts as a line, so the lines gone after the last text include it.
void FileDiff::inserted(std::string_view bytes) {
  if (bytes.empty()) return;
  if (isText(bytes)) {
    ++totals_.textInsertions;
    totals_.nothingKeptAfterLastText = true;
    oldLinesAtLastText_ = oldLinesDone_ + (oldHas_ ? 1 : 0);
  }
  if (paired_) breakPair();
  enterChange();
  while (!bytes.empty()) {
    const std::size_t line = lineLength(bytes, newPos_, newScan_, newEncoding_);
    const bool endsLine = line != std::string_view::npos;
    const std::size_t size = endsLine ? line : bytes.size();
    newText(bytes.substr(0, size));
    newHas_ = true;
    newPos_ += size;
    if (endsLine) completeNew(false);
    bytes.remove_prefix(size);
  }
}

// The new side is decoded from the file's charset only while it is in the
// old side's encoding.
DecodedText* FileDiff::newDecoding() const { return newEncoding_ == oldEncoding_ ? decoding_ : nullptr; }

// Bytes of the new side, in the visible (and decoded) form, after the "+".
void FileDiff::appendNewShown(std::string_view bytes) {
  text_.clear();
  Showing{newEncoding_, newShown_, newDecoding()}.feed(text_, bytes);
  spools_.added.append(text_);
}

void FileDiff::startNewLine() {
  if (newWritten_) return;
  spools_.added.append("+");
  newWritten_ = true;
}

void FileDiff::newText(std::string_view bytes) {
  startNewLine();
  appendNewShown(bytes);
}

// Old bytes of the line in hand are read again to be written on the new side, in lineChunk pieces.
void FileDiff::newTextFromOld(std::uint64_t start, std::uint64_t end) {
  startNewLine();
  for (std::uint64_t at = start; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof lineChunk, end - at));
    if (old_.readAt(lineChunk, want, at) != static_cast<std::int64_t>(want))
      stopForLastFailure(Stop::ReadFailed, Failure::Read, name_);
    appendNewShown(std::string_view(lineChunk, want));
    at += want;
  }
}

// The kept bytes of the lines in hand are now part of a change on both sides.
void FileDiff::breakPair() {
  paired_ = false;
  enterChange();
  newTextFromOld(oldLineStart_, oldPos_);
}

void FileDiff::enterChange() {
  totals_.changed = true;
  if (inChange_) return;
  inChange_ = true;
  if (!hunkOpen_) {
    hunkOpen_ = true;
    hunkOldStart_ = oldLinesDone_ - static_cast<std::uint64_t>(ringSize_) + 1;
    hunkNewStart_ = newLinesDone_ - static_cast<std::uint64_t>(ringSize_) + 1;
    hunkOld_ = hunkNew_ = 0;
  }
  for (int i = 0; i < ringSize_; ++i) {
    emitOld(' ', ring_[i].start, ring_[i].end, false, spools_.hunk);
    ++hunkOld_;
    ++hunkNew_;
  }
  ringSize_ = 0;
}

// The old range is read again in pieces and passed through one Showing, so a character split
// between pieces is still shown whole.
void FileDiff::emitOld(char prefix, std::uint64_t start, std::uint64_t end, bool withoutLineEnd, PreviewSpool& into) {
  ShownLine line;
  Showing showing{oldEncoding_, line, decoding_};
  const char prefixText[1] = {prefix};
  into.append(std::string_view(prefixText, 1));
  for (std::uint64_t at = start; at < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof lineChunk, end - at));
    if (old_.readAt(lineChunk, want, at) != static_cast<std::int64_t>(want))
      stopForLastFailure(Stop::ReadFailed, Failure::Read, name_);
    text_.clear();
    showing.feed(text_, std::string_view(lineChunk, want));
    into.append(text_);
    at += want;
  }
  text_.clear();
  showing.finish(text_);
  into.append(text_);
  noteShown(line);
  if (withoutLineEnd) into.append(kNoLineEnd);
}

void FileDiff::noteShown(const ShownLine& line) {
  totals_.madeVisible = totals_.madeVisible || line.visible.changed;
  totals_.undecodable = totals_.undecodable || line.decoded.undecodable;
  totals_.unshown = totals_.unshown || line.decoded.unshown;
}

// The near match is asked only at a line end, with the line number just done.
void FileDiff::completeOld(bool withoutLineEnd) {
  enterChange();
  emitOld('-', oldLineStart_, oldPos_, withoutLineEnd, spools_.hunk);
  ++hunkOld_;
  ++totals_.removedLines;
  ++oldLinesDone_;
  oldLineStart_ = oldPos_;
  oldHas_ = false;
  if (nearMatch_ != nullptr && nearMatch_->endLine()) totals_.nearLines.note(oldLinesDone_);
}

void FileDiff::completeNew(bool withoutLineEnd) {
  enterChange();
  startNewLine();
  text_.clear();
  Showing{newEncoding_, newShown_, newDecoding()}.finish(text_);
  noteShown(newShown_);
  newShown_ = ShownLine{};
  spools_.added.append(text_);
  if (withoutLineEnd) spools_.added.append(kNoLineEnd);
  ++hunkNew_;
  ++totals_.addedLines;
  ++newLinesDone_;
  newHas_ = false;
  newWritten_ = false;
}

// Added lines follow the removed ones of the same change, as a unified diff orders them.
void FileDiff::flushChange() {
  spools_.hunk.append(spools_.added);
  spools_.added.clear();
  inChange_ = false;
  trailing_ = 0;
}

// Up to three unchanged lines after a change are trailing context; later ones wait in the ring. A
// fourth one in the ring closes the hunk and drops the oldest, so up to six unchanged lines
// between changes keep one hunk.
void FileDiff::contextLine(bool withoutLineEnd) {
  const Span line{oldLineStart_, oldPos_};
  paired_ = false;
  oldHas_ = newHas_ = false;
  oldLineStart_ = oldPos_;
  ++oldLinesDone_;
  ++newLinesDone_;
  if (nearMatch_ != nullptr && nearMatch_->endLine()) totals_.nearLines.note(oldLinesDone_);
  if (inChange_) flushChange();
  if (hunkOpen_ && trailing_ < kContext) {
    emitOld(' ', line.start, line.end, withoutLineEnd, spools_.hunk);
    ++hunkOld_;
    ++hunkNew_;
    ++trailing_;
    return;
  }
  ring_[ringSize_++] = line;
  if (ringSize_ <= kContext) return;
  // More unchanged lines than two contexts hold: the hunk ends before them.
  if (hunkOpen_) closeHunk();
  std::move(ring_ + 1, ring_ + ringSize_, ring_);
  --ringSize_;
}

// "@@ -" (4) plus two ranges of at most 41 each, " +" and " @@\n" fit in 100 characters.
void FileDiff::closeHunk() {
  // Made in place: a file may have a hunk every few lines.
  char header[100] = "@@ -";
  char* end = putRange(header + 4, hunkOldStart_, hunkOld_);
  *end++ = ' ';
  *end++ = '+';
  end = putRange(end, hunkNewStart_, hunkNew_);
  constexpr std::string_view kClose = " @@\n";
  end = std::copy(kClose.begin(), kClose.end(), end);
  spools_.file.append(std::string_view(header, static_cast<std::size_t>(end - header)));
  spools_.file.append(spools_.hunk);
  spools_.hunk.clear();
  hunkOpen_ = false;
}

void FileDiff::finish() {
  if (paired_) {
    contextLine(true);
  } else {
    if (oldHas_) completeOld(true);
    if (newHas_) completeNew(true);
  }
  if (inChange_) flushChange();
  if (hunkOpen_) closeHunk();
  totals_.oldLines = oldLinesDone_;
  // Set only when no kept byte followed the last text, as a region whose end line never came.
  if (totals_.nothingKeptAfterLastText) totals_.linesGoneAfterLastText = oldLinesDone_ - oldLinesAtLastText_;
}

}  // namespace vask
