#pragma once
// Replacing a file's content in place: the file keeps its identity (inode,
// owner, mode, hard links; a symbolic link stays a link). The part of the new
// content that lies beyond the old length and beyond the room the file already
// has is written first: it is the part that needs new room, and while it is
// written the old content is still whole, so a full disk is found before a
// byte of the old content changes. Then the rest is
// written over the old content, and the file is cut to the new length,
// keeping what another program appended meanwhile after the new content. It
// is never truncated to zero first.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace vask {

enum class WriteOverOutcome { Done, FailedUntouched, FailedTouched };

// old: the content being replaced. The part beyond the old length is always
// written first here, as the copy of a large file takes a while (see
// write_over.cpp). The new content is length bytes of source from sourceAt.
WriteOverOutcome writeOverFromFile(const platform::OpenFile& target, platform::FileExtent old,
                                   const platform::OpenFile& source, std::uint64_t length, std::uint64_t sourceAt = 0);

// The new content is the pieces, in order, straight from memory. When it fits
// in the room the file already has, no part of it needs new room, and it is
// written in one go.
WriteOverOutcome writeOverFromPieces(const platform::OpenFile& target, platform::FileExtent old,
                                     std::span<const std::string_view> pieces);

}  // namespace vask
