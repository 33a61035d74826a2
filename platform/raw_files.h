#pragma once
// Shared by the platform files only: what each system does its own way
// beneath the file calls that files.cpp writes once for both.
#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace vask::platform {

// Copies as copyRange does, from copied on, inside the kernel. Nothing
// (std::nullopt) when the kernel cannot copy between these two files: the
// rest then goes through a buffer.
std::optional<CopyOutcome> copyInKernel(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to,
                                        std::uint64_t toOffset, std::uint64_t length, std::uint64_t& copied);

}  // namespace vask::platform
