#pragma once
// Shared by the platform files only: what each system does its own way
// beneath the file calls that files.cpp writes once for both.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/system_path.h"

namespace vask::platform {

// openForEditing and checkForEditing for a name in a folder: from the open
// folder where the system can reach files from one, otherwise by
// folderPath + name.
EditTarget openForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name);
EditTarget checkForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name,
                             bool mayBeLink, bool keepOpen);
EditTarget openCheckedForEditingIn(const OpenFile& folder, const SystemPath& folderPath, const std::string& name,
                                   OpenFile checked);

// The check's look at an open file's first bytes (EditTarget::start).
void noteStart(EditTarget& target, const OpenFile& file);

// A path the system itself gave (an environment variable, the temporary
// folder, a name the system made up), already in its spelling.
SystemPath givenBySystem(std::string path);

// Copies as copyRange does, from copied on, inside the kernel. Nothing
// (std::nullopt) when the kernel cannot copy between these two files: the
// rest then goes through a buffer.
std::optional<CopyOutcome> copyInKernel(const OpenFile& from, std::uint64_t fromOffset, const OpenFile& to,
                                        std::uint64_t toOffset, std::uint64_t length, std::uint64_t& copied);

}  // namespace vask::platform
