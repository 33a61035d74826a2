#include "editor/file_processor.h"

#include "dialogue/job_settings.h"

namespace vask {
namespace {

InsertLines insertLines;

}  // namespace

void prepareInsertText() { insertLines = renderInsertLines(jobSettings.insertText.view()); }

const InsertLines& preparedInsertText() { return insertLines; }

void processFile(std::string& path) {
  switch (jobSettings.method) {
    case EditMethod::None:
      break;
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
    case EditMethod::InsertFromTo:
      rewriteThroughScratch(path);
      break;
    case EditMethod::InsertAtEnd:
      appendText(path);
      break;
    case EditMethod::ReplaceFiles:
      overwriteFile(path);
      break;
    case EditMethod::CreateChain:
      createChain(path);
      break;
  }
}

}  // namespace vask
