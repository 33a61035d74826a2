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
#include "editor/chain.h"
#include "editor/charset_prescan.h"
#include "editor/file_charset.h"
#include "editor/file_lock.h"
#include "editor/file_processor.h"
#include "editor/file_search.h"
#include "editor/line_rewrite.h"
#include "editor/preview_diff.h"
#include "editor/preview_totals.h"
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

std::optional<RewriteRule> ruleOf(EditMethod method) {
  switch (method) {
    case EditMethod::InsertAtBeginning:
      return RewriteRule::InsertAtBeginning;
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      return RewriteRule::ReplaceEqualLines;
    case EditMethod::InsertFromTo:
      return RewriteRule::ReplaceRegion;
    case EditMethod::None:
    case EditMethod::InsertAtEnd:
    case EditMethod::ReplaceFiles:
    case EditMethod::CreateChain:
      return std::nullopt;
  }
  return std::nullopt;
}

// The run's request for one file, with the texts that file gets.
RewriteRequest requestFor(RewriteRule rule, const FileTexts& texts) {
  RewriteRequest request;
  request.rule = rule;
  request.insertLines = texts.insertLines;
  if (rule == RewriteRule::ReplaceEqualLines) request.replaceFragment = texts.replaceFragment;
  if (rule == RewriteRule::ReplaceRegion) {
    request.fromFragment = texts.fromFragment;
    request.toFragment = texts.toFragment;
  }
  request.utf16Fragments = texts.utf16Fragments;
  return request;
}

class Preview {
 public:
  Preview(const Job& job, const InsertLines& insertLines, bool charsetsMatter)
      : job_(job), insertLines_(insertLines), charsetsMatter_(charsetsMatter) {
    if (std::optional<std::string_view> fragment = soughtFragment(job)) nearMatch_.emplace(*fragment);
  }

  void foundFiles(const std::string& pattern) {
    platform::SearchResult found = findFilesOrStop(pattern, job_);
    const MethodNeeds needs = needsOf(job_.method);
    std::map<platform::FileIdentity, std::size_t> shown;
    for (std::size_t index = 0; index < found.files.size(); ++index) {
      stopIfInterrupted();
      const platform::FoundFile& file = found.files[index];
      const std::string name = shownPath(found, file);
      if (!needs.editsFoundFiles) {
        announce(name);
        ++totals_.found;
        continue;
      }
      // Opened as the run opens it, so that what would stop the run stops
      // the preview, and a link the run would skip is skipped.
      platform::EditTarget target = openWaitingForLease([&] { return platform::openFoundFile(found, file); }, name);
      if (!takeOpened(target, name, announce)) continue;
      ++totals_.found;
      auto [first, isNew] = shown.try_emplace(target.identity, index);
      if (!isNew) {
        write(" (the same file as " + visibleText(shownPath(found, found.files[first->second])) + ", shown above)");
        continue;
      }
      previewFile(target.file, name);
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
      ++totals_.found;
      // The name was typed, so its '\' are separators.
      platform::OpenFile existing = platform::openForReading(platform::toSystemPath(name));
      std::uint64_t oldLength = 0;
      if (existing.isOpen()) {
        ++totals_.existing;
        oldLength = sizeOrStop(existing, name);
      }
      FileDiff diff(spools_, existing, FileEncoding::Utf8, FileEncoding::Utf8, name, insertLines_, nullptr);
      diff.removedLength(oldLength);
      for (std::string_view piece : pieces) diff.inserted(piece);
      show(diff, name, {}, {});
    }
  }

  const Totals& totals() const { return totals_; }

 private:
  std::uint64_t sizeOrStop(const platform::OpenFile& file, std::string_view name) {
    std::int64_t size = platform::sizeOf(file);
    if (size < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    return static_cast<std::uint64_t>(size);
  }

  const platform::OpenFile& discarding() {
    if (!discarding_.isOpen()) {
      discarding_ = platform::openDiscardingOutput();
      if (!discarding_.isOpen()) stopProgram(Stop::OpenFailed, "Cannot open an output that discards what it is given");
    }
    return discarding_;
  }

  // The file's lines decoded from the charset its start declares, when it
  // declares one that is not UTF-8 and the system can convert from it; one
  // read, which also tells a UTF-16 file by its mark.
  struct Start {
    FileEncoding encoding = FileEncoding::Utf8;
    DecodedText* decoding = nullptr;
  };
  Start startOf(const platform::OpenFile& file, std::string_view name) {
    const std::int64_t got = platform::readAt(file, head_, sizeof head_, 0);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    const std::string_view head(head_, static_cast<std::size_t>(got));
    Start start{encodingOf(head), nullptr};
    std::optional<std::string_view> charset = charsetToDecode(head);
    if (!charset) return start;
    // Opened again only for a file of another charset than the last.
    if (!decoding_.isOpen() || decoding_.fileCharset() != *charset) {
      if (outputCharset_.empty()) outputCharset_ = platform::outputCharset();
      if (!decoding_.open(*charset, outputCharset_)) return start;
    }
    start.decoding = &decoding_;
    return start;
  }

  void previewFile(const platform::OpenFile& file, std::string_view name) {
    const std::uint64_t size = sizeOrStop(file, name);
    const Start start = startOf(file, name);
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
        request.edits = &diff;
        startBytesStep(size);
        RewriteOutcome outcome =
            rewriteLines(file, discarding(), request, previewBuffer, static_cast<std::int64_t>(size));
        endStep();
        switch (outcome.outcome) {
          case IoOutcome::Done:
            break;
          case IoOutcome::ReadFailed:
            stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
          case IoOutcome::WriteFailed:
            stopForLastFailure(Stop::WriteFailed, Failure::Write, "the discarding output");
          case IoOutcome::Interrupted:
            stopForSignal();
        }
        show(diff, name, decodedFrom, shownIn);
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
        for (std::string_view piece : replacementPieces(shapeOfExistingFile(file, name), insertLines))
          diff.inserted(piece);
        show(diff, name, decodedFrom, shownIn);
        break;
      }
      case EditMethod::None:
      case EditMethod::CreateChain:
        break;
    }
  }

  NearMatch* nearMatchOrNull() { return nearMatch_ ? &*nearMatch_ : nullptr; }

  // decodedFrom: the charset the lines were decoded from, shownIn the one
  // they are shown in; empty for a file shown as its bytes are.
  void show(FileDiff& diff, std::string_view name, std::string_view decodedFrom, std::string_view shownIn) {
    diff.finish();
    const DiffTotals& file = diff.totals();
    totals_.removedLines += file.removedLines;
    totals_.addedLines += file.addedLines;
    totals_.textInsertions += file.textInsertions;
    totals_.nearMatches += file.nearMatches;
    if (job_.method == EditMethod::InsertFromTo && file.textInsertions > 0 && file.nothingKeptAfterLastText &&
        file.linesGoneAfterLastText > 0) {
      if (totals_.regionsToEnd.size() < kNamedFiles) {
        totals_.regionsToEnd.push_back({std::string(name), file.linesGoneAfterLastText});
      } else {
        ++totals_.moreRegionsToEnd;
      }
    }
    if (!file.changed) return;
    ++totals_.changing;
    const std::string shownName = visibleText(name);
    const bool nameMadeVisible = shownName != name;
    const bool decoded = !decodedFrom.empty();
    if (decoded || file.madeVisible || nameMadeVisible) {
      // What was shown otherwise than as the file holds it, in turn.
      std::string why;
      auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
      if (decoded) add(std::string(decodedFrom) + ", shown as " + std::string(shownIn));
      if (file.madeVisible || nameMadeVisible) add("control characters shown as ^X and M-^X");
      if (file.undecodable) add("bytes not of " + std::string(decodedFrom) + " shown as \\xHH");
      if (file.unshown) add("characters " + std::string(shownIn) + " lacks shown as \\u{HHHH}");
      write("\n(" + why + ": this diff is for reading, not for patch)");
    }
    write("\n--- " + shownName + "\n+++ " + shownName + "\n");
    spools_.file.writeOutAndClear();
  }

  const Job& job_;
  const InsertLines& insertLines_;
  bool charsetsMatter_;
  std::optional<NearMatch> nearMatch_;
  char head_[kDeclarationReach];
  std::string outputCharset_;  // asked for at the first file that needs it
  DecodedText decoding_;
  DiffSpools spools_;
  platform::OpenFile discarding_;
  Totals totals_;
};

// Answered like the summary: y or n, anything else asks again. A run alone
// is a dry run unless it was told yes.
bool askToEdit(const RunChoices& choices) {
  if (choices.yes) {
    write("\nEdit these files (y/n)? y");
    return true;
  }
  if (choices.batch) return false;
  return readYesOrNo([] {
    discardOneCharacter();
    write("\nEdit these files (y/n)? ");
  });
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
    writeTotals(job, preview.totals());
    writeWarnings(job, preview.totals());
  }
  return askToEdit(job.choices);
}

}  // namespace vask
