#pragma once
// vask --preview: after the summary's yes, what the run would do, written
// and nothing touched: for each file in the run's order, "Working on NAME"
// and a unified diff of the change, then counts and warnings, and the
// question whether to edit the files now.
#include <string>

#include "dialogue/job.h"
#include "editor/line_end_style.h"

namespace vask {

// Shows the preview and asks; true when the files are to be edited.
// charsetsMatter: as file_charset.h's startFileCharsets said, so that each
// file is shown getting the texts the run gives it.
bool previewThenAsk(const Job& job, const std::string& pattern, const InsertLines& insertLines, bool charsetsMatter);

}  // namespace vask
