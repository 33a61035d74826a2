#pragma once
// The methods that do not pass the old lines through: the text appended after
// the old content, or written in its place.
#include <cstdint>
#include <string_view>

#include "editor/line_end_style.h"
#include "editor/run_record.h"
#include "platform/files.h"

namespace vask {

// The line end, the text and the append marker after the old content.
void appendText(platform::OpenFile& file, std::uint64_t oldLength, std::string_view name, const FileOnRecord& onRecord,
                const InsertLines& insertLines);

// The text and the marker in place of the old content.
void overwriteFile(platform::OpenFile& file, platform::FileExtent old, std::string_view name,
                   const FileOnRecord& onRecord, const InsertLines& insertLines);

}  // namespace vask
