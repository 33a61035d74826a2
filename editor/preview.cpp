#include "editor/preview.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "dialogue/console_conventions.h"
#include "dialogue/job.h"
#include "dialogue/stops.h"
#include "editor/binary_file.h"
#include "editor/charset_prescan.h"
#include "editor/file_lock.h"
#include "editor/file_search.h"
#include "editor/file_walk.h"
#include "editor/preview_file.h"
#include "editor/preview_report.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace vask {
namespace {

// The preview's turn of each file in the run's walk: opened as the run opens
// it, so that what would stop the run stops the preview and a link the run
// would skip is skipped; its first bytes read, which tell a binary file;
// then shown.
class PreviewTurns final : public FileTurns {
 public:
  PreviewTurns(const Job& job, platform::SearchResult& found, FilePreviews& previews)
      : job_(job), found_(found), previews_(previews) {}

  std::optional<platform::EditTarget> open(std::size_t index, std::string_view shown) override {
    const platform::FoundFile& file = found_.files[index];
    platform::EditTarget target = openWaitingForLease([&] { return platform::openFoundFile(found_, file); }, shown);
    head_ = {};
    if (target.outcome == platform::EditOpen::Opened) {
      head_ = headOf(target.file, shown);
      if (!job_.choices.editBinary && isBinaryStart(head_)) return std::nullopt;
    }
    return target;
  }

  void take(std::size_t, platform::EditTarget& target, std::string_view shown) override {
    previews_.foundFile(target.file, shown, head_);
  }

 private:
  // The file's first bytes, in one read: enough to tell a binary file, a
  // UTF-16 one and a declared charset. Valid until the next file's.
  std::string_view headOf(const platform::OpenFile& file, std::string_view name) {
    const std::int64_t got = platform::readAt(file, headBytes_, sizeof headBytes_, 0);
    if (got < 0) stopForLastFailure(Stop::ReadFailed, Failure::Read, name);
    return {headBytes_, static_cast<std::size_t>(got)};
  }

  const Job& job_;
  platform::SearchResult& found_;
  FilePreviews& previews_;
  char headBytes_[std::max(kBinaryReach, kDeclarationReach)];
  std::string_view head_;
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
    PreviewReport report(job);
    FilePreviews previews(job, charsetsMatter, report);
    const MethodRewrite rewrite = methodRow(job.method).rewrite;
    if (rewrite == MethodRewrite::ChainFiles) {
      previews.chain(insertLines);
    } else {
      platform::SearchResult found = findFilesOrStop(pattern, job);
      addLeftOut(report.counts(), found, Tense::Preview);
      PreviewTurns turns(job, found, previews);
      walkFoundFiles(found, editsFoundFiles(rewrite), ", shown above", turns, report.counts());
    }
    report.writeCountsAndWarnings();
  }
  return askToEdit(job.choices);
}

}  // namespace vask
