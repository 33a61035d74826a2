#include "editor/preview.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "dialogue/console_conventions.h"
#include "dialogue/decoded_text.h"
#include "dialogue/job.h"
#include "dialogue/progress.h"
#include "dialogue/visible_text.h"
#include "editor/append_overwrite.h"
#include "editor/binary_file.h"
#include "editor/chain.h"
#include "editor/charset_prescan.h"
#include "editor/discarding_rewrite.h"
#include "editor/file_charset.h"
#include "editor/file_lock.h"
#include "editor/file_processor.h"
#include "editor/file_search.h"
#include "editor/line_rewrite.h"
#include "editor/preview_diff.h"
#include "editor/run_report.h"
#include "editor/scratch_rewrite.h"
#include "editor/shown_charset.h"
#include "platform/charset.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/system_path.h"

namespace vask {
namespace {

// The run's own size, so that a file streams in the preview where it
// streams in the run.
char previewBuffer[kRewriteBufferSize];

// The preview announces a file as the run does, but leaves the run's
// settings alone: nothing is being worked on yet.
void announce(std::string_view name) {
  write("\nWorking on ");
  write(visibleText(name));
}

class Preview {
 public:
  Preview(const Job& job, const InsertLines& insertLines, bool charsetsMatter)
      : job_(job), insertLines_(insertLines), charsetsMatter_(charsetsMatter) {
    if (std::optional<std::string_view> fragment = soughtFragment(job)) nearMatch_.emplace(*fragment);
  }

  void foundFiles(const std::string& pattern) {
    platform::SearchResult found = findFilesOrStop(pattern, job_);
    addLeftOut(counts_, found, Tense::Preview);
    const MethodNeeds needs = needsOf(job_.method);
    std::map<platform::FileIdentity, std::size_t> shown;
    for (std::size_t index = 0; index < found.files.size(); ++index) {
      stopIfInterrupted();
      const platform::FoundFile& file = found.files[index];
      const std::string name = shownPath(found, file);
      if (!needs.editsFoundFiles) {
        announce(name);
        ++counts_.found;
        continue;
      }
      // Opened as the run opens it, so that what would stop the run stops
      // the preview, and a link the run would skip is skipped.
      platform::EditTarget target = openWaitingForLease([&] { return platform::openFoundFile(found, file); }, name);
      std::string_view head;
      if (target.outcome == platform::EditOpen::Opened) {
        head = headOf(target.file, name);
        if (!job_.choices.editBinary && isBinaryStart(head)) {
          sayBinarySkipped(name);
          ++counts_.skippedBinary;
          continue;
        }
      }
      if (!takeOpened(target, name, announce)) continue;
      ++counts_.found;
      auto [first, isNew] = shown.try_emplace(target.identity, index);
      if (!isNew) {
        write(" (the same file as " + visibleText(shownPath(found, found.files[first->second])) + ", shown above)");
        continue;
      }
      previewFile(target.file, name, head);
    }
  }

  void chain() {
    std::string name;
    const std::array<std::string_view, 2> pieces = chainFilePieces(insertLines_);
    const std::int64_t last = std::min<std::int64_t>(job_.chainCount, kMaxChainNumber);
    for (std::int64_t number = 0; number <= last; ++number) {
      stopIfInterrupted();
      buildChainFileName(name, job_, number);
      announce(name);
      ++counts_.found;
      // The name was typed, so its '\' are separators.
      platform::OpenFile existing = platform::openForReading(platform::toSystemPath(name));
      std::uint64_t oldLength = 0;
      if (existing.isOpen()) {
        ++counts_.existing;
        oldLength = sizeOrStop(existing, name);
      }
      FileDiff diff(spools_, existing, FileEncoding::Utf8, FileEncoding::Utf8, name, insertLines_, nullptr);
      diff.removedLength(oldLength);
      for (std::string_view piece : pieces) diff.inserted(piece);
      show(diff, name, {}, {});
    }
  }

  void writeCountsAndWarnings() {
    write("\n\n");
    writeCounts(job_, counts_, Tense::Preview);
    writeFoundWarnings(job_, counts_, Tense::Preview);
    writeSettingWarnings(job_, Tense::Preview, counts_.found);
  }

 private:
  std::uint64_t sizeOrStop(const platform::OpenFile& file, std::string_view name) {
    std::int64_t size = platform::sizeOf(file);
    if (size < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    return static_cast<std::uint64_t>(size);
  }

  const platform::OpenFile& discarding() {
    if (!discarding_.isOpen()) discarding_ = openDiscardingOutputOrStop();
    return discarding_;
  }

  // The file's first bytes, in one read: enough to tell a binary file, a
  // UTF-16 one and a declared charset. Valid until the next file's.
  std::string_view headOf(const platform::OpenFile& file, std::string_view name) {
    const std::int64_t got = platform::readAt(file, head_, sizeof head_, 0);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    return {head_, static_cast<std::size_t>(got)};
  }

  // The file's lines decoded from the charset its start (head) declares,
  // when it declares one that is not UTF-8 and the system can convert from
  // it; the mark of a UTF-16 file.
  struct Start {
    FileEncoding encoding = FileEncoding::Utf8;
    DecodedText* decoding = nullptr;
  };
  Start startOf(std::string_view head) {
    Start start{encodingOf(head), nullptr};
    std::optional<std::string_view> charset = charsetToDecode(head.substr(0, std::min(head.size(), kDeclarationReach)));
    if (!charset) return start;
    // Opened again only for a file of another charset than the last.
    if (!decoding_.isOpen() || decoding_.fileCharset() != *charset) {
      if (outputCharset_.empty()) outputCharset_ = platform::outputCharset();
      if (!decoding_.open(*charset, outputCharset_)) return start;
    }
    start.decoding = &decoding_;
    return start;
  }

  void previewFile(const platform::OpenFile& file, std::string_view name, std::string_view head) {
    const std::uint64_t size = sizeOrStop(file, name);
    const Start start = startOf(head);
    const bool onlyChanged = job_.choices.onlyChanged;
    const FileEncoding encoding = start.encoding;
    // What the run gives this file: the texts in its charset.
    const FileTexts& texts = charsetsMatter_ ? textsOf(charsetOfFile(file, name)) : typedTexts();
    const InsertLines& insertLines = *texts.insertLines;
    const std::string_view decodedFrom = start.decoding != nullptr ? std::string_view(start.decoding->fileCharset())
                                         : encoding != FileEncoding::Utf8 ? std::string_view("UTF-16")
                                                                          : std::string_view();
    const std::string_view shownIn =
        start.decoding != nullptr ? std::string_view(start.decoding->outputCharset()) : std::string_view("UTF-8");
    auto decoded = [&](FileDiff& diff) {
      if (start.decoding != nullptr) diff.decodeWith(*start.decoding);
    };
    switch (job_.method) {
      case EditMethod::InsertAtBeginning:
      case EditMethod::InsertIntoPlace:
      case EditMethod::InsertIntoPlaceFromFile:
      case EditMethod::InsertFromTo: {
        // The run's rewrite, told to tell every change; what it writes goes
        // nowhere.
        FileDiff diff(spools_, file, encoding, encoding, name, insertLines, nearMatchOrNull());
        decoded(diff);
        RewriteRequest request = requestFor(*ruleOf(job_.method), texts);
        request.noSecondMarker = onlyChanged;
        request.edits = &diff;
        startBytesStep(size);
        RewriteOutcome outcome =
            rewriteIntoDiscarding(file, discarding(), request, previewBuffer, static_cast<std::int64_t>(size), name);
        endStep();
        // The run leaves a file the rule put no text in as it is.
        show(diff, name, decodedFrom, shownIn, onlyChanged && outcome.findings.textInsertions == 0);
        break;
      }
      case EditMethod::InsertAtEnd: {
        FileDiff diff(spools_, file, encoding, encoding, name, insertLines, nullptr);
        decoded(diff);
        diff.kept(size);
        for (std::string_view piece : appendedPieces(shapeOfExistingFile(file, name), insertLines))
          diff.inserted(piece);
        show(diff, name, decodedFrom, shownIn);
        break;
      }
      case EditMethod::ReplaceFiles: {
        // Written in UTF-8 whatever the file held (a page in its charset).
        FileDiff diff(spools_, file, encoding, FileEncoding::Utf8, name, insertLines, nullptr);
        decoded(diff);
        diff.removedLength(size);
        const std::array<std::string_view, 2> pieces = replacementPieces(shapeOfExistingFile(file, name), insertLines);
        for (std::string_view piece : pieces) diff.inserted(piece);
        show(diff, name, decodedFrom, shownIn, onlyChanged && holdsExactly(file, size, pieces, name));
        break;
      }
      case EditMethod::None:
      case EditMethod::CreateChain:
        break;
    }
  }

  NearMatch* nearMatchOrNull() { return nearMatch_ ? &*nearMatch_ : nullptr; }

  // decodedFrom: the charset the lines were decoded from, shownIn the one
  // they are shown in; empty for a file shown as its bytes are. leftAsItIs:
  // the run would not write the file (--only-changed), so nothing is shown.
  void show(FileDiff& diff, std::string_view name, std::string_view decodedFrom, std::string_view shownIn,
            bool leftAsItIs = false) {
    diff.finish();
    const DiffTotals& file = diff.totals();
    RewriteFindings findings{.textInsertions = file.textInsertions, .linesToEnd = 0, .nearLines = file.nearLines};
    if (job_.method == EditMethod::InsertFromTo && file.textInsertions > 0 && file.nothingKeptAfterLastText)
      findings.linesToEnd = file.linesGoneAfterLastText;
    addFindings(counts_, name, findings);
    if (leftAsItIs) {
      spools_.file.clear();
      return;
    }
    counts_.removedLines += file.removedLines;
    counts_.addedLines += file.addedLines;
    if (!file.changed) return;
    ++counts_.changed;
    const std::string shownName = visibleText(name);
    write(shownOtherwise(decodedFrom, shownIn, file, shownName != name));
    write("\n--- " + shownName + "\n+++ " + shownName + "\n");
    spools_.file.writeOutAndClear();
  }

  const Job& job_;
  const InsertLines& insertLines_;
  bool charsetsMatter_;
  std::optional<NearMatch> nearMatch_;
  char head_[std::max(kBinaryReach, kDeclarationReach)];
  std::string outputCharset_;  // asked for at the first file that needs it
  DecodedText decoding_;
  DiffSpools spools_;
  platform::OpenFile discarding_;
  RunCounts counts_;
};

// y or yes, n or no; anything else asks again. A run alone is a dry run
// unless it was told yes.
bool askToEdit(const RunChoices& choices) {
  constexpr std::string_view kQuestion = "\nEdit these files (y/n)? ";
  if (choices.yes) {
    write(std::string(kQuestion) + "y");
    return true;
  }
  if (choices.batch) return false;
  discardOneCharacter();
  write(kQuestion);
  return readYesOrNoWord(kQuestion);
}

}  // namespace

bool previewThenAsk(const Job& job, const std::string& pattern, const InsertLines& insertLines, bool charsetsMatter) {
  {
    Preview preview(job, insertLines, charsetsMatter);
    if (job.method == EditMethod::CreateChain) {
      preview.chain();
    } else {
      preview.foundFiles(pattern);
    }
    preview.writeCountsAndWarnings();
  }
  return askToEdit(job.choices);
}

}  // namespace vask
