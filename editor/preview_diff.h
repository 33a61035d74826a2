#pragma once
// The unified diff of one file, built from what a rewrite tells its edit log
// as it streams, so that what a preview shows is what the run writes. Every
// byte of the old content is read again from the file, in pieces, to find its
// lines: memory stays the same whatever the size of the file or of a line,
// and the text of the diff goes to spools (preview_spool.h). Lines are
// written as the file holds them (a CR before its line feed stays), made
// visible (dialogue/visible_text.h); a file in UTF-16 is shown decoded, and
// so is one in another charset when the diff is given its decoding.
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/decoded_text.h"
#include "dialogue/visible_text.h"
#include "editor/file_encoding.h"
#include "editor/line_end_style.h"
#include "editor/near_match.h"
#include "editor/preview_spool.h"
#include "editor/shown_line.h"
#include "platform/files.h"
#include "record/edit_log.h"

namespace vask {

struct DiffSpools {
  PreviewSpool file;   // the hunks of the file so far, headers included
  PreviewSpool hunk;   // the lines of the hunk being built
  PreviewSpool added;  // the added lines of the change being built, which follow its removed ones
};

struct DiffTotals {
  std::uint64_t removedLines = 0;
  std::uint64_t addedLines = 0;
  std::uint64_t oldLines = 0;
  // How often the text was put in: each line replaced, each region.
  std::uint64_t textInsertions = 0;
  // Old lines after the last text put in, none of which stayed: a region
  // whose "to" line never came.
  std::uint64_t linesGoneAfterLastText = 0;
  bool nothingKeptAfterLastText = false;
  // Lines that equal the fragment but for case or spaces around it.
  NearLines nearLines;
  bool changed = false;
  bool madeVisible = false;  // some byte had to be shown visibly
  // Decoded lines: a byte shown as \xHH, a character as \u{HHHH}.
  bool undecodable = false;
  bool unshown = false;
};

// Where a diff reads the old content again, by offset: the file as it is,
// for a preview; for `vask --show`, the new content and the record together.
class OldContent {
 public:
  // As platform::readFullyAt: the bytes read, fewer only at the end; -1 on a failure.
  virtual std::int64_t readAt(char* into, std::size_t length, std::uint64_t at) = 0;

 protected:
  ~OldContent() = default;
};

// The old content as a file holds it.
struct FileContent final : OldContent {
  const platform::OpenFile* file = nullptr;
  std::int64_t readAt(char* into, std::size_t length, std::uint64_t at) override {
    return platform::readFullyAt(*file, into, length, at);
  }
};

class FileDiff final : public EditLog {
 public:
  // old: the file as it is, read again for every line; name: for a failed
  // read; insertLines: tells the text from other bytes put in.
  // newEncoding: that of the bytes put in, which differs from the old
  // content's only where nothing is kept ("Replace files" over UTF-16).
  FileDiff(DiffSpools& spools, const platform::OpenFile& old, FileEncoding oldEncoding, FileEncoding newEncoding,
           std::string_view name, const InsertLines& insertLines, NearMatch* nearMatch);
  FileDiff(DiffSpools& spools, OldContent& old, FileEncoding oldEncoding, FileEncoding newEncoding,
           std::string_view name, const InsertLines& insertLines, NearMatch* nearMatch);

  // The lines of a file in UTF-8 encoding's place are in decoding's charset
  // (a legacy page's), and shown decoded by it; told before the first change.
  void decodeWith(DecodedText& decoding) { decoding_ = &decoding; }

  void kept(std::uint64_t length) override;
  void inserted(std::string_view bytes) override;
  void removed(std::string_view bytes) override;
  void removedLength(std::uint64_t length);
  // After the last change: the last lines and the last hunk closed, the
  // hunks in spools.file.
  void finish();
  const DiffTotals& totals() const { return totals_; }

 private:
  struct Scan {
    int previous = -1;  // the byte before, in UTF-16: the first of a code unit
  };
  // The length of bytes up to and including the first line feed, or npos.
  static std::size_t lineLength(std::string_view bytes, std::uint64_t at, Scan& scan, FileEncoding encoding);
  void advanceOld(std::uint64_t length, bool keptBytes);
  void oldSegment(std::string_view bytes, bool endsLine, bool keptBytes);
  void newText(std::string_view bytes);
  void newTextFromOld(std::uint64_t start, std::uint64_t end);
  void startNewLine();
  void appendNewShown(std::string_view bytes);
  void breakPair();
  void enterChange();
  void completeOld(bool withoutLineEnd);
  void completeNew(bool withoutLineEnd);
  void contextLine(bool withoutLineEnd);
  void emitOld(char prefix, std::uint64_t start, std::uint64_t end, bool withoutLineEnd, PreviewSpool& into);
  void noteShown(const ShownLine& line);
  DecodedText* newDecoding() const;
  void flushChange();
  void closeHunk();
  bool isText(std::string_view bytes) const;

  DiffSpools& spools_;
  FileContent fileContent_;
  OldContent& old_;
  FileEncoding oldEncoding_, newEncoding_;
  std::string_view name_;
  const InsertLines& insertLines_;
  NearMatch* nearMatch_;
  DecodedText* decoding_ = nullptr;
  DiffTotals totals_;

  std::uint64_t oldPos_ = 0;
  std::uint64_t newPos_ = 0;
  Scan oldScan_, newScan_;
  std::uint64_t oldLineStart_ = 0;
  bool oldHas_ = false, newHas_ = false;
  // The lines in hand of both sides hold the same kept bytes, begun together.
  bool paired_ = false;
  bool newWritten_ = false;  // the '+' of the new line in hand is written
  std::uint64_t oldLinesDone_ = 0, newLinesDone_ = 0;

  bool inChange_ = false;
  bool hunkOpen_ = false;
  std::uint64_t hunkOldStart_ = 0, hunkNewStart_ = 0, hunkOld_ = 0, hunkNew_ = 0;
  int trailing_ = 0;
  // The last unchanged lines before a change, as offsets in the old file.
  static constexpr int kContext = 3;
  struct Span {
    std::uint64_t start, end;
  };
  Span ring_[kContext + 1] = {};
  int ringSize_ = 0;
  std::uint64_t oldLinesAtLastText_ = 0;

  // The new line in hand, as it is shown.
  ShownLine newShown_;
  std::string text_;
};

}  // namespace vask
