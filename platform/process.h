#pragma once
// Stop signals and ending the process.
#include <string>

namespace vask::platform {

// Opens /dev/null on any of standard input, output and error that is closed,
// so that no descriptor the program opens later can take their place. Called
// before anything else. False when /dev/null cannot be opened.
bool reopenClosedStandardDescriptors();

// Ctrl-C, Ctrl-\, SIGTERM, SIGHUP and SIGXCPU are noted, not acted on at once: the program
// checks for them where stopping cannot leave a file half written.
void installStopSignalHandlers();

// The pending stop signal's number, or 0.
int pendingStopSignal();

// The exit status that the pending stop asks for, as this system's shells
// report such an end (128 plus the signal's number on POSIX); 0 when none.
int stopExitStatus();

// Waits for the given time; a stop signal ends the wait early (then false).
bool pauseUnlessStopped(int milliseconds);

// A file that is removed when the process ends, unless kept.
void removeAtExit(const std::string& path);
void keepAtExit();

// Flushes output, restores the terminal, removes the registered file and ends
// the process with the status. Never returns.
[[noreturn]] void exitProcess(int status);

}  // namespace vask::platform
