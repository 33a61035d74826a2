#pragma once
// The run's own rewrite of a file into an output that keeps nothing: a look
// at what the run would do (the preview's diff, --must-match's scan) that
// cannot drift from it.
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/line_rewrite.h"
#include "platform/files.h"

namespace vask {

// An output that keeps nothing (/dev/null, NUL), or a stop.
platform::OpenFile openDiscardingOutputOrStop();

// rewriteLines through buffer; a failed read stops naming the file, and a
// stop asked for meanwhile is acted on.
RewriteOutcome rewriteIntoDiscarding(const platform::OpenFile& file, const platform::OpenFile& discarding,
                                     const RewriteRequest& request, std::span<char> buffer, std::int64_t size,
                                     std::string_view name);

}  // namespace vask
