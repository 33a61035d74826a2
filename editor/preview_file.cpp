/*
 * Shows, for each file a run would touch, a diff of what the run's method would write, without
 * writing the file. foundFile learns the file's encoding and any charset to decode through
 * startOf, picks the texts the run would give it, and builds a FileDiff on the report's spools in
 * one of three ways. Line rules run the run's own rewrite into a discarding output, with the diff
 * as the sink for its edits. Append keeps every old byte and adds the appended pieces, and Replace
 * files removes every byte and inserts the replacement. chain does the same for each numbered
 * chain file, and the decoder, discarding output and output charset are opened lazily and kept
 * across files.
 */
#include "editor/preview_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/append_overwrite.h"
#include "editor/chain.h"
#include "editor/charset_prescan.h"
#include "editor/discarding_rewrite.h"
#include "editor/file_charset.h"
#include "editor/file_walk.h"
#include "editor/method_rewrites.h"
#include "editor/preview_diff.h"
#include "editor/scratch_rewrite.h"
#include "editor/shown_charset.h"
#include "platform/charset.h"
#include "platform/system_path.h"

namespace vask {
namespace {

// The run's own size, so that a file streams in the preview where it
// streams in the run.
char previewBuffer[kRewriteBufferSize];

// A negative size from platform::sizeOf stops the program with a read failure naming the file, so
// callers only ever get a real size.
std::uint64_t sizeOrStop(const platform::OpenFile& file, std::string_view name) {
  std::int64_t size = platform::sizeOf(file);
  if (size < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  return static_cast<std::uint64_t>(size);
}

}  // namespace

FilePreviews::FilePreviews(const Job& job, bool charsetsMatter, PreviewReport& report)
    : job_(job), charsetsMatter_(charsetsMatter), report_(report) {
  // Only a method with a sought fragment gets a NearMatch, so lines close to the fragment can be
  // counted; the other methods give the diff a null one.
  if (std::optional<std::string_view> fragment = soughtFragment(job)) nearMatch_.emplace(*fragment);
}

const platform::OpenFile& FilePreviews::discarding() {
  // Opened at the first line-rule file and reused for every later one; a failure to open stops the
  // program.
  if (!discarding_.isOpen()) discarding_ = openDiscardingOutputOrStop();
  return discarding_;
}

FilePreviews::Start FilePreviews::startOf(std::string_view head) {
  Start start{encodingOf(head), nullptr};
  // The encoding is judged from the whole head, but a declared charset is looked for only in its
  // first kDeclarationReach bytes.
  std::optional<std::string_view> charset = charsetToDecode(head.substr(0, std::min(head.size(), kDeclarationReach)));
  // With no charset to decode from, the file is shown as its bytes are and decoding stays null.
  if (!charset) return start;
  // Opened again only for a file of another charset than the last.
  if (!decoding_.isOpen() || decoding_.fileCharset() != *charset) {
    if (outputCharset_.empty()) outputCharset_ = platform::outputCharset();
    // A charset the system cannot convert from leaves the file shown undecoded instead of stopping
    // the preview.
    if (!decoding_.open(*charset, outputCharset_)) return start;
  }
  start.decoding = &decoding_;
  return start;
}

void FilePreviews::foundFile(const platform::OpenFile& file, std::string_view name, std::string_view head) {
  const std::uint64_t size = sizeOrStop(file, name);
  const Start start = startOf(head);
  const bool onlyChanged = job_.choices.onlyChanged;
  const FileEncoding encoding = start.encoding;
  // What the run gives this file: the texts in its charset.
  const FileTexts& texts = charsetsMatter_ ? textsOf(charsetOfFile(file, name)) : typedTexts();
  const InsertLines& insertLines = *texts.insertLines;
  // Empty means the lines are shown as their bytes are; any encoding other than UTF-8 without a
  // decoder is named UTF-16.
  const std::string_view decodedFrom = start.decoding != nullptr ? std::string_view(start.decoding->fileCharset())
                                       : encoding != FileEncoding::Utf8 ? std::string_view("UTF-16")
                                                                        : std::string_view();
  const std::string_view shownIn =
      start.decoding != nullptr ? std::string_view(start.decoding->outputCharset()) : std::string_view("UTF-8");
  DiffSpools& spools = report_.spools();
  auto decoded = [&](FileDiff& diff) {
    if (start.decoding != nullptr) diff.decodeWith(*start.decoding);
  };
  const MethodRewrite rewrite = methodRow(job_.method).rewrite;
  switch (rewrite) {
    case MethodRewrite::FirstLine:
    case MethodRewrite::EqualLines:
    case MethodRewrite::Region: {
      // The run's rewrite, told to tell every change; what it writes goes
      // nowhere.
      NearMatch* nearMatch = nearMatch_ ? &*nearMatch_ : nullptr;
      FileDiff diff(spools, file, encoding, encoding, name, insertLines, nearMatch);
      decoded(diff);
      RewriteRequest request = requestFor(job_, texts, nullptr);
      // The diff receives every change the rewrite makes, while the bytes it writes go to the
      // discarding output.
      request.edits = &diff;
      // The progress step is measured in the file's bytes and ends once the rewrite returns.
      startBytesStep(size);
      RewriteOutcome outcome =
          rewriteIntoDiscarding(file, discarding(), request, previewBuffer, static_cast<std::int64_t>(size), name);
      endStep();
      // The run leaves a file the rule put no text in as it is.
      report_.show(diff, name, decodedFrom, shownIn, onlyChanged && outcome.findings.textInsertions == 0);
      break;
    }
    case MethodRewrite::Append: {
      FileDiff diff(spools, file, encoding, encoding, name, insertLines, nullptr);
      decoded(diff);
      // Every old byte is kept, and the appended pieces, shaped by how the existing file ends,
      // follow it; an appended file is never left as it is.
      diff.kept(size);
      for (std::string_view piece : appendedPieces(shapeOfExistingFile(file, name), insertLines)) diff.inserted(piece);
      report_.show(diff, name, decodedFrom, shownIn);
      break;
    }
    case MethodRewrite::WholeFile: {
      // Written in UTF-8 whatever the file held (a page in its charset).
      FileDiff diff(spools, file, encoding, FileEncoding::Utf8, name, insertLines, nullptr);
      decoded(diff);
      diff.removedLength(size);
      const std::array<std::string_view, 2> pieces = replacementPieces(shapeOfExistingFile(file, name), insertLines);
      for (std::string_view piece : pieces) diff.inserted(piece);
      // Under --only-changed, a file that already holds exactly the two replacement pieces is
      // counted but not shown.
      report_.show(diff, name, decodedFrom, shownIn, onlyChanged && holdsExactly(file, size, pieces, name));
      break;
    }
    // No diff per found file here; the chain's files are shown by chain.
    case MethodRewrite::Nothing:
    case MethodRewrite::ChainFiles:
      break;
  }
}

void FilePreviews::chain(const InsertLines& insertLines) {
  std::string name;
  const std::array<std::string_view, 2> pieces = chainFilePieces(insertLines);
  // Numbers run from 0 through last inclusive, so a chainCount of 3 gives four files; a count
  // above kMaxChainNumber is capped there.
  const std::int64_t last = std::min<std::int64_t>(job_.chainCount, kMaxChainNumber);
  RunCounts& counts = report_.counts();
  for (std::int64_t number = 0; number <= last; ++number) {
    // An interrupt is checked before each chain file is built.
    stopIfInterrupted();
    buildChainFileName(name, job_, number);
    announce(name);
    ++counts.found;
    // The name was typed, so its '\' are separators.
    platform::OpenFile existing = platform::openForReading(platform::toSystemPath(name));
    // A chain file not there yet stays at length 0, so its diff is all additions.
    std::uint64_t oldLength = 0;
    if (existing.isOpen()) {
      ++counts.existing;
      oldLength = sizeOrStop(existing, name);
    }
    FileDiff diff(report_.spools(), existing, FileEncoding::Utf8, FileEncoding::Utf8, name, insertLines, nullptr);
    diff.removedLength(oldLength);
    for (std::string_view piece : pieces) diff.inserted(piece);
    // Empty charsets: the chain's text is shown as its bytes are.
    report_.show(diff, name, {}, {});
  }
}

}  // namespace vask
