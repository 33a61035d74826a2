#pragma once
// Applying the chosen method to one found file: the dispatcher, which only
// calls down to the method files (scratch_rewrite.h, append_overwrite.h).
#include <string_view>

#include "dialogue/job.h"
#include "editor/file_charset.h"
#include "editor/file_edit.h"
#include "editor/method_rewrites.h"
#include "platform/files.h"
#include "record/run_record.h"

namespace vask {

// Applies the job's method to one found file, open for reading and writing
// (only for the methods that edit found files); name is how messages call it,
// onRecord how the run's record names it, texts the text to insert and the
// fragments, in the file's charset, worked out once for the run. The file is locked while it is edited and closed
// once written. A failure ends the process. Returns whether it was written
// (see --only-changed) and what a line rule found (nothing for the other
// methods); nearMatch as rewriteThroughScratch's.
FileOutcome processFile(const Job& job, platform::EditTarget& target, std::string_view name,
                        const FileOnRecord& onRecord, const FileTexts& texts, NearMatch* nearMatch);

}  // namespace vask
