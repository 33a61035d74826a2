#pragma once
// Shared by the platform files only: a blocking wait that a stop signal ends.

namespace vask::platform {

// Waits until descriptor has something to read (or its end). False when a
// stop signal arrived first.
bool waitReadable(int descriptor);

}  // namespace vask::platform
