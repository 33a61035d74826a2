#pragma once
// Stops (signals, console events) and ending the process.
#include <cstdint>
#include <string>

#include "platform/system_path.h"

namespace vask::platform {

// Makes sure that no file the program opens later can take the place of a
// closed standard input, output or error: on POSIX each closed one is opened
// on /dev/null (false when that cannot be done); on Windows a missing
// standard handle is never taken by a file, and nothing needs doing. Called
// before anything else.
bool reopenClosedStandardDescriptors();

// The stops are noted, not acted on at once: the program checks for them
// where stopping cannot leave a file half written. On POSIX they are Ctrl-C,
// Ctrl-\, SIGTERM, SIGHUP and SIGXCPU (a soft CPU-time limit running out);
// on Windows Ctrl-C, Ctrl-Break and the console's
// close, log-off and shutdown events.
void installStopSignalHandlers();

// Whether a stop (a signal, or a console event on Windows) has arrived and
// waits to be acted on.
bool stopRequested();

// The exit status that the pending stop asks for, as this system's shells
// report such an end (128 plus the signal's number on POSIX; on Windows the
// same for the signal of the same meaning, 149 for Ctrl-Break); 0 when none.
int stopExitStatus();

// Waits for the given time; a stop ends the wait early (then false).
bool pauseUnlessStopped(int milliseconds);

// A file that is removed when the process ends, unless kept.
void removeAtExit(const SystemPath& path);
void keepAtExit();

// A function called on every way out through exitProcess, before the file
// registered above is removed (one at a time: the last one given).
void callAtExit(void (*atExit)());

// Flushes output, restores the terminal (the console's modes), removes the
// registered file and ends the process with the status. Never returns.
[[noreturn]] void exitProcess(int status);

// Nanoseconds since 1970, for ordering records by their start.
std::uint64_t nanosecondsNow();

// This process's number, to keep two runs started in the same nanosecond apart.
std::uint64_t processNumber();

// A moment (seconds since 1970) as local time, "YYYY-MM-DD HH:MM".
std::string localTimeText(std::uint64_t seconds);

}  // namespace vask::platform
