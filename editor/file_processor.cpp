#include "editor/file_processor.h"

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/append_overwrite.h"
#include "editor/file_lock.h"
#include "editor/scratch_rewrite.h"

namespace vask {

FileOutcome processFile(const Job& job, platform::EditTarget& target, std::string_view name,
                        const FileOnRecord& onRecord, const FileTexts& texts, NearMatch* nearMatch) {
  const bool onlyChanged = job.choices.onlyChanged;
  std::optional<platform::FileExtent> locked = extentOnceLocked(target, name);
  if (!locked) stopForLastFailure(Stop::OpenFailed, Failure::OpenForWriting, name);
  const platform::FileExtent extent = *locked;
  platform::OpenFile& file = target.file;
  // Read into the scratch file, then copied back: two passes over the file.
  startBytesStep(extent.length, 2);
  FileOutcome outcome;
  const MethodRewrite rewrite = methodRow(job.method).rewrite;
  switch (rewrite) {
    case MethodRewrite::Nothing:     // the batch run opens no file for it
    case MethodRewrite::ChainFiles:  // makes its own files; see createChain
      break;
    case MethodRewrite::FirstLine:
    case MethodRewrite::EqualLines:
    case MethodRewrite::Region:
      outcome = rewriteThroughScratch(file, extent, name, onRecord, requestFor(job, texts, nearMatch));
      break;
    case MethodRewrite::Append:  // its text and marker always go after the old content
      appendText(file, extent.length, name, onRecord, *texts.insertLines);
      break;
    case MethodRewrite::WholeFile:
      outcome.edit = overwriteFile(file, extent, name, onRecord, *texts.insertLines, onlyChanged);
      break;
  }
  endStep();
  return outcome;
}

}  // namespace vask
