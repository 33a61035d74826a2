#pragma once
// For the POSIX platform files only: a blocking wait that a stop signal ends.
// It lives in process-posix.cpp, beside the signal handler that wakes it.

namespace vask::platform {

// Waits until descriptor has something to read (or its end). False when a
// stop signal arrived first.
bool waitReadable(int descriptor);

enum class Wait { Readable, TimedOut, StopSignal, Continued };

// The same, for at most timeoutMilliseconds (-1: no limit). Continued: the
// process was stopped (Ctrl-Z) and has been continued since the last call.
Wait waitReadableFor(int descriptor, int timeoutMilliseconds);

}  // namespace vask::platform
