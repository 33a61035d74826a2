#pragma once
// Shared by the platform files only: what each system does its own way
// beneath the clean-up at exit that process.cpp writes once for both.
#include "platform/system_path.h"

namespace vask::platform {

// The file kept at exit holds a file's only complete new content: where the
// system hides it, it is made visible, so that the user finds it where the
// message says.
void revealKeptFile(const SystemPath& path);

}  // namespace vask::platform
