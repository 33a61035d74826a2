#pragma once
// For the Win32 platform files only: blocking waits that a stop (Ctrl-C,
// Ctrl-Break, a closed console window) ends. They live in process-win32.cpp,
// beside the control handler that wakes them.

namespace vask::platform {

// Waits until the handle (console input, pipe or file) has something to read,
// or its end. False when a stop arrived first.
bool waitReadable(void* handle);

// Waits on a console input handle for its next input event; false on a stop.
bool waitConsoleEvent(void* consoleInput);

// Around a blocking read of typed input on the main thread. A stop cancels
// such a read (a closed console window would otherwise leave it waiting until
// the system ends the process); no other read or write is ever cancelled.
void beginInputRead();
void endInputRead();

}  // namespace vask::platform
