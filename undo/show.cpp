#include "undo/show.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/console_conventions.h"
#include "dialogue/stops.h"
#include "dialogue/visible_text.h"
#include "editor/charset_prescan.h"
#include "editor/file_encoding.h"
#include "editor/line_end_style.h"
#include "editor/preview_diff.h"
#include "editor/shown_charset.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/state_folder.h"
#include "record/digest.h"
#include "record/record_reader.h"
#include "record/script_steps.h"
#include "undo/last_run.h"
#include "undo/rebuilt_old_content.h"

namespace vask {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
char chunk[kChunk];

// Nothing a run inserts is told apart as its text here: the counts of a
// preview are not shown.
const InsertLines kNoText;

void writeHead(const RecordToTakeBack& taken) { write(describedRun(taken, MethodNamed::Yes) + "\n"); }

[[noreturn]] void stopUnreadable(const RecordToTakeBack& taken, std::string_view reason) {
  stopProgram(Stop::ReadFailed, Failure::ReadRecord, taken.name, reason);
}

// Why the file of entry is not shown, or nothing when it holds exactly what
// the run left in it.
std::optional<std::string> whyNotShown(const RecordEntry& entry, const platform::LookedAtFile& now) {
  if (!now.file.isOpen()) return "cannot be opened: " + now.reason;
  if (now.identity != entry.identity) return std::string("is another file now than the one that run edited");
  // An append's digest is that of the bytes it appended, at the file's end.
  const bool appended = entry.kind == EntryKind::Appended;
  const std::uint64_t from = appended ? entry.oldLength : 0;
  if (now.length != from + entry.newContent.length) return std::string("has changed since that run");
  std::optional<Digest> held = digestOfFile(now.file, from, entry.newContent.length);
  if (!held) stopForLastFailure(Stop::ReadFailed, Failure::Read, entry.shown);
  if (*held != entry.newContent) return std::string("has changed since that run");
  return std::nullopt;
}

FileEncoding encodingOfStart(OldContent& content, std::uint64_t length) {
  char start[4] = {};
  const std::int64_t got = content.readAt(start, static_cast<std::size_t>(std::min<std::uint64_t>(4, length)), 0);
  return encodingOf(std::string_view(start, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))));
}

// The bytes of a file from at, given to the diff as inserted.
void insertFrom(FileDiff& diff, const platform::OpenFile& file, std::uint64_t at, std::uint64_t length,
                std::string_view name) {
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length));
    const std::int64_t got = platform::readFullyAt(file, chunk, want, at);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    if (got != static_cast<std::int64_t>(want)) stopProgram(Stop::ReadFailed, Failure::Read, name, kChangedWhileShown);
    diff.inserted(std::string_view(chunk, want));
    at += want;
    length -= want;
  }
}

class Show {
 public:
  explicit Show(const RecordToTakeBack& taken) : taken_(taken) {}

  void entry(const RecordEntry& entry) {
    platform::LookedAtFile now = platform::openToLookAt(entry.path);
    if (std::optional<std::string> why = whyNotShown(entry, now)) {
      write("\nNot shown: " + visibleText(entry.shown) + " " + *why + "\n");
      return;
    }
    switch (entry.kind) {
      case EntryKind::WrittenOver:
        rewritten(entry, now.file);
        break;
      case EntryKind::Appended: {
        // The old content is the file up to the bytes appended.
        FileContent prefix;
        prefix.file = &now.file;
        const FileEncoding encoding = encodingOfStart(prefix, entry.oldLength);
        FileDiff shown(spools_, now.file, encoding, encoding, entry.shown, kNoText, nullptr);
        const Decoded decoded = decode(shown, prefix, entry.oldLength, encoding);
        shown.kept(entry.oldLength);
        insertFrom(shown, taken_.file, entry.appendedAt, entry.newContent.length, "the record " + taken_.name);
        finish(shown, entry, decoded);
        break;
      }
      case EntryKind::Created: {
        FileContent content;
        content.file = &now.file;
        const FileEncoding encoding = encodingOfStart(content, now.length);
        FileDiff diff(spools_, now.file, FileEncoding::Utf8, encoding, entry.shown, kNoText, nullptr);
        insertFrom(diff, now.file, 0, now.length, entry.shown);
        finish(diff, entry, encoding != FileEncoding::Utf8 ? kUtf16 : Decoded{});
        break;
      }
      case EntryKind::Creating:
        break;
    }
  }

 private:
  // The script walked from the old content to the new: what the run kept,
  // what it put in (read from the file), what it took out (read, as the
  // diff goes, from the record).
  void rewritten(const RecordEntry& entry, const platform::OpenFile& now) {
    checkScriptFits(entry);
    RebuiltOldContent old(taken_.file, entry, now, taken_.name, entry.shown);
    FileContent content;
    content.file = &now;
    const FileEncoding oldEncoding = encodingOfStart(old, entry.oldLength);
    const FileEncoding newEncoding = encodingOfStart(content, entry.newContent.length);
    FileDiff diff(spools_, old, oldEncoding, newEncoding, entry.shown, kNoText, nullptr);
    const Decoded decoded = decode(diff, old, entry.oldLength, oldEncoding);
    ScriptSteps steps(taken_.file, entry);
    ScriptSteps::Step step;
    std::uint64_t newAt = 0;
    while (steps.next(step)) {
      // A file's diff may take long to make: a stop asked for meanwhile
      // ends it, not only the gap between two files.
      stopIfInterrupted();
      switch (step.kind) {
        case ScriptStep::Kept:
          diff.kept(step.count);
          newAt += step.count;
          break;
        case ScriptStep::Inserted:
          insertFrom(diff, now, newAt, step.count, entry.shown);
          newAt += step.count;
          break;
        case ScriptStep::Removed:
          diff.removedLength(step.count);
          break;
        case ScriptStep::Piece:
          break;
      }
    }
    if (steps.failed()) stopUnreadable(taken_, platform::lastFailure().reason);
    finish(diff, entry, newEncoding != FileEncoding::Utf8 ? kUtf16 : decoded);
  }

  // A script that leads from the old length to the new, as the record's
  // digest says the run wrote it: the diff then reads no byte beyond either.
  void checkScriptFits(const RecordEntry& entry) {
    ScriptSteps steps(taken_.file, entry);
    ScriptSteps::Step step;
    std::uint64_t oldLength = 0, newLength = 0;
    bool fits = true;
    while (steps.next(step)) {
      fits = fits && step.kind != ScriptStep::Piece;
      if (step.kind != ScriptStep::Inserted) oldLength += step.count;
      if (step.kind != ScriptStep::Removed) newLength += step.count;
    }
    if (steps.readFailed()) stopUnreadable(taken_, platform::lastFailure().reason);
    if (steps.failed() || !fits || oldLength != entry.oldLength || newLength != entry.newContent.length)
      stopUnreadable(taken_, "the entry of " + visibleText(entry.shown) + " does not fit the file's lengths");
  }

  // Lines shown decoded, as the preview shows them: a file in UTF-16 by the
  // diff itself, one whose old content declares another charset than UTF-8
  // (the one the run found) by the decoding.
  struct Decoded {
    std::string_view from, shownIn;  // empty: shown as the file holds it
  };
  static constexpr Decoded kUtf16{"UTF-16", "UTF-8"};

  Decoded decode(FileDiff& diff, OldContent& old, std::uint64_t length, FileEncoding encoding) {
    if (encoding != FileEncoding::Utf8) return kUtf16;
    // A failed read finds no declaration here; the diff's own read says it.
    char head[kDeclarationReach];
    const std::int64_t got =
        old.readAt(head, static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof head)), 0);
    const std::optional<std::string_view> charset =
        charsetToDecode(std::string_view(head, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))));
    if (!charset) return {};
    if (!decoding_.isOpen() || decoding_.fileCharset() != *charset) {
      if (outputCharset_.empty()) outputCharset_ = platform::outputCharset();
      if (!decoding_.open(*charset, outputCharset_)) return {};
    }
    diff.decodeWith(decoding_);
    return {decoding_.fileCharset(), decoding_.outputCharset()};
  }

  void finish(FileDiff& diff, const RecordEntry& entry, Decoded decoded) {
    diff.finish();
    const DiffTotals& totals = diff.totals();
    if (!totals.changed) return;
    const std::string shownName = visibleText(entry.shown);
    write(shownOtherwise(decoded.from, decoded.shownIn, totals, shownName != entry.shown));
    write("\n--- " + shownName + "\n+++ " + shownName + "\n");
    spools_.file.writeOutAndClear();
  }

  const RecordToTakeBack& taken_;
  DiffSpools spools_;
  std::string outputCharset_;  // asked for at the first file that needs it
  DecodedText decoding_;
};

}  // namespace

void showLastRun() {
  std::optional<RecordToTakeBack> last = findLastRecord(FinishedRecord::Keep);
  if (!last) {
    write("Nothing to show.\n");
    platform::exitProcess(kStatusOk);
  }
  writeHead(*last);
  showNow();  // which run it is, before the diffs that may take a while
  Show show(*last);
  RecordReader reader(last->file);
  RecordHead head;
  RecordEntry entry;
  reader.readHead(head);
  for (std::uint64_t index = 0; reader.next(entry); ++index) {
    stopIfInterrupted();
    // Put back, or left for good, by an undo stopped short; a chain file's
    // C entry follows its P entry when it was made.
    if (last->putBack[index] || entry.kind == EntryKind::Creating) continue;
    show.entry(entry);
  }
  if (reader.failed()) stopUnreadable(*last, platform::lastFailure().reason);
  stopIfOutputFailed();
  platform::exitProcess(kStatusOk);
}

}  // namespace vask
