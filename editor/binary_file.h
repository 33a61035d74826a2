#pragma once
// Whether a found file is a binary one, which a run passes over (unless told
// to edit it): a compressed page or an image saved under a text file's name
// would be broken by a text stamped into it. Told by its first bytes alone.
#include <cstddef>
#include <string_view>

namespace vask {

// How much of a file's start is looked at for a NUL byte.
inline constexpr std::size_t kBinaryReach = 8 * 1024;

// start: the file's first bytes, up to kBinaryReach of them (more are not
// looked at). Binary when they begin with the signature of a known binary
// format, or hold a NUL byte; a file that starts with a UTF-16 or UTF-32
// byte-order mark is text, NUL bytes and all.
bool isBinaryStart(std::string_view start);

}  // namespace vask
