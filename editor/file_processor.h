#pragma once
// Applying the chosen method to one found file: the dispatcher, which only
// calls down to the method files (scratch_rewrite.h, append_overwrite.h).
#include <string_view>

#include "dialogue/job_settings.h"
#include "editor/file_charset.h"
#include "platform/files.h"
#include "record/run_record.h"

namespace vask {

struct MethodNeeds {
  bool editsFoundFiles = false;  // the files the search finds are opened and written
  bool scratch = false;          // the rewrite goes through the scratch file
  bool keepsEncoding = false;    // what it writes into a file is in the file's own encoding
};
MethodNeeds needsOf(EditMethod method);

// Applies the method to one found file, open for reading and writing
// (only for the methods that edit found files); name is how messages call it,
// onRecord how the run's record names it, texts the text to insert and the
// fragments, in the file's charset, worked out once for the run. The file is locked while it is edited and closed
// once written. A failure ends the process.
void processFile(EditMethod method, platform::EditTarget& target, std::string_view name, const FileOnRecord& onRecord,
                 const FileTexts& texts);

}  // namespace vask
