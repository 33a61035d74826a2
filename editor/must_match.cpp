#include "editor/must_match.h"

#include "dialogue/stops.h"
#include "editor/discarding_rewrite.h"
#include "editor/file_lock.h"
#include "editor/method_rewrites.h"
#include "editor/run_report.h"
#include "editor/scratch_rewrite.h"

namespace vask {
namespace {

char scanBuffer[kRewriteBufferSize];

// Whether the rule puts the text into the file anywhere.
bool holdsMatch(const platform::OpenFile& file, const RewriteRequest& request, const platform::OpenFile& discarding,
                std::string_view name) {
  const std::int64_t size = platform::sizeOf(file);
  if (size < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
  return rewriteIntoDiscarding(file, discarding, request, scanBuffer, size, name).findings.textInsertions > 0;
}

}  // namespace

std::string searchedText(const Job& job, std::string_view pattern) {
  std::string text(pattern);
  for (std::size_t index = 1; index < job.fileTypes.size(); ++index)
    text += " or " + job.directory + "*." + job.fileTypes[index];
  return text;
}

void stopUnlessFilesFound(const platform::SearchResult& found, std::string_view searched) {
  if (found.files.empty()) stopProgram(Stop::NothingMatched, nothingMatchedLine(Unmatched::File, {}, searched));
}

void stopUnlessLinesMatch(const Job& job, platform::SearchResult& found, std::string_view searched,
                          std::span<const platform::OpenFile> checked, std::span<const FileCharset> charsets,
                          const std::vector<bool>& skipped) {
  const std::optional<std::string_view> fragment = soughtFragment(job);
  if (!fragment || !ruleOf(job.method)) return;
  const platform::OpenFile discarding = openDiscardingOutputOrStop();
  for (std::size_t index = 0; index < found.files.size(); ++index) {
    stopIfInterrupted();
    // A binary file the run passes over cannot be its match.
    if (index < skipped.size() && skipped[index]) continue;
    const platform::FoundFile& file = found.files[index];
    const std::string name = shownPath(found, file);
    const FileTexts& texts = charsets.empty() ? typedTexts() : textsOf(charsets[index]);
    RewriteRequest request = requestFor(job, texts, nullptr);
    // Only whether the text goes in is looked for, not at the marker.
    request.noSecondMarker = false;
    if (index < checked.size() && checked[index].isOpen()) {
      if (holdsMatch(checked[index], request, discarding, name)) return;
      continue;
    }
    // A link the run skips is skipped here; a failure to open stops as at its turn.
    platform::EditTarget target = openWaitingForLease([&] { return platform::openFoundFile(found, file); }, name);
    switch (target.outcome) {
      case platform::EditOpen::Opened:
        if (holdsMatch(target.file, request, discarding, name)) return;
        break;
      case platform::EditOpen::ForeignLink:
        break;
      case platform::EditOpen::Failed:
      case platform::EditOpen::HeldElsewhere:  // waited for above
        stopProgram(Stop::OpenFailed, Failure::OpenForWriting, name, target.reason);
    }
  }
  stopProgram(Stop::NothingMatched, nothingMatchedLine(Unmatched::Line, *fragment, searched));
}

}  // namespace vask
