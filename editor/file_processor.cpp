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

RewriteFindings processFile(EditMethod method, platform::EditTarget& target, std::string_view name,
                            const FileOnRecord& onRecord, const FileTexts& texts, NearMatch* nearMatch) {
  std::optional<platform::FileExtent> locked = extentOnceLocked(target, name);
  if (!locked) stopForLastFailure(Stop::OpenFailed, Failure::OpenForWriting, name);
  const platform::FileExtent extent = *locked;
  platform::OpenFile& file = target.file;
  // Read into the scratch file, then copied back: two passes over the file.
  startBytesStep(extent.length, 2);
  RewriteFindings findings;
  switch (method) {
    case EditMethod::None:         // the batch run opens no file for it
    case EditMethod::CreateChain:  // makes its own files; see createChain
      break;
    case EditMethod::InsertAtBeginning:
      findings = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::InsertAtBeginning, texts, nearMatch);
      break;
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      findings = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::ReplaceEqualLines, texts, nearMatch);
      break;
    case EditMethod::InsertFromTo:
      findings = rewriteThroughScratch(file, extent, name, onRecord, RewriteRule::ReplaceRegion, texts, nearMatch);
      break;
    case EditMethod::InsertAtEnd:
      appendText(file, extent.length, name, onRecord, *texts.insertLines);
      break;
    case EditMethod::ReplaceFiles:
      overwriteFile(file, extent, name, onRecord, *texts.insertLines);
      break;
  }
  endStep();
  return findings;
}

}  // namespace vask
