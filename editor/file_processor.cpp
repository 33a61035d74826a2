#include "editor/file_processor.h"

#include "dialogue/progress.h"
#include "dialogue/stops.h"
#include "editor/append_overwrite.h"
#include "editor/file_lock.h"
#include "editor/scratch_rewrite.h"

namespace vask {

MethodNeeds needsOf(EditMethod method) {
  switch (method) {
    case EditMethod::None:
      return {.editsFoundFiles = false, .scratch = false};
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
    case EditMethod::InsertFromTo:  // through the scratch file beside the record
      return {.editsFoundFiles = true, .scratch = false, .keepsEncoding = true};
    case EditMethod::InsertAtEnd:
      return {.editsFoundFiles = true, .scratch = false, .keepsEncoding = true};
    case EditMethod::ReplaceFiles:  // the new content is kept there first
      return {.editsFoundFiles = true, .scratch = true};
    case EditMethod::CreateChain:
      return {.editsFoundFiles = false, .scratch = false};
  }
  return {};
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
  switch (job.method) {
    case EditMethod::None:         // the batch run opens no file for it
    case EditMethod::CreateChain:  // makes its own files; see createChain
      break;
    case EditMethod::InsertAtBeginning:
      outcome = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::InsertAtBeginning, texts, nearMatch,
                                      onlyChanged);
      break;
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      outcome = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::ReplaceEqualLines, texts, nearMatch,
                                      onlyChanged);
      break;
    case EditMethod::InsertFromTo:
      outcome = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::ReplaceRegion, texts, nearMatch,
                                      onlyChanged);
      break;
    case EditMethod::InsertAtEnd:  // its text and marker always go after the old content
      appendText(file, extent.length, name, onRecord, *texts.insertLines);
      break;
    case EditMethod::ReplaceFiles:
      outcome.edit = overwriteFile(file, extent, name, onRecord, *texts.insertLines, onlyChanged);
      break;
  }
  endStep();
  return outcome;
}

}  // namespace vask
