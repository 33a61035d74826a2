#pragma once
// Rebuilding a file's old content from its new content and the script of its
// entry: the kept bytes come from the new content, the removed ones from the
// record, the inserted ones are left out.
#include <span>
#include <string_view>

#include "platform/files.h"
#include "record/record_reader.h"

namespace vask {

// Into out, which is entry.oldLength bytes long; newContent is the whole new
// content. False when a read of the record fails or the script does not fit
// the lengths.
bool rebuildInMemory(const platform::OpenFile& record, const RecordEntry& entry, std::string_view newContent,
                     std::span<char> out);

// Into out from its start (cut to the old length after), the new content read
// from newSource (none needed when the entry holds the whole old content).
// False on a failed read or write, or a script that does not fit.
bool rebuildIntoFile(const platform::OpenFile& record, const RecordEntry& entry, const platform::OpenFile* newSource,
                     const platform::OpenFile& out);

}  // namespace vask
