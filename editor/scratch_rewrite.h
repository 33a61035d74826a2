#pragma once
// The methods that rewrite a file line by line (insert at the beginning,
// replace equal lines, replace a region), through the scratch file.
#include <cstddef>
#include <string_view>

#include "editor/file_edit.h"
#include "editor/line_rewrite.h"
#include "platform/files.h"
#include "record/run_record.h"

namespace vask {

// A file up to this length is read whole and edited in one pass; a longer one
// streams through the buffer and is copied back from the scratch file.
inline constexpr std::size_t kRewriteBufferSize = 1 << 20;

// Rewrites the file through the scratch file: a first pass applies the
// request (method_rewrites.h's requestFor) into the scratch file; the new
// content is then written over the file from memory when the file fitted in
// the buffer, or copied back from the scratch file. extent: the file's, as
// seen under its lock. The old content goes to the run's record before the
// file is touched. Under the request's noSecondMarker (--only-changed), a
// file in which the rule put no text is left as it was. Returns that, and
// what the rewrite found.
FileOutcome rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                                  const FileOnRecord& onRecord, RewriteRequest request);

}  // namespace vask
