#pragma once
// Replacing a file's content in place: the file keeps its identity (inode,
// owner, mode, hard links; a symbolic link stays a link). The new content is
// written over the old and the file is then cut to the new length. It is never
// truncated to zero first: room is reserved before the first byte changes, so
// a full disk shows while the old content is still whole.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

enum class WriteOverOutcome { Done, FailedUntouched, FailedTouched };

WriteOverOutcome writeOverFromFile(const platform::OpenFile& target, const platform::OpenFile& source,
                                   std::uint64_t length);

WriteOverOutcome writeOverFromPieces(const platform::OpenFile& target, std::span<const std::string_view> pieces);

}  // namespace vask
