#pragma once
// The console as the dialogue sees it: one buffered standard input shared by
// every kind of read, a buffered standard output, and a single key press read
// straight from the terminal.
#include <string>
#include <string_view>

namespace vask::platform {

// kEndOfInput: standard input is exhausted.
// kInterrupted: a stop signal arrived while waiting.
inline constexpr int kEndOfInput = -1;
inline constexpr int kInterrupted = -2;
// kInputFailed: a read of standard input failed (a folder, a descriptor
// open for writing only): not its end.
inline constexpr int kInputFailed = -3;

// Next byte of standard input (0..255), kEndOfInput or kInterrupted. The
// bytes come as typed; line ends are the dialogue's to interpret.
int readInputByte();

// Looks at the next byte without consuming it; same results as readInputByte.
int peekInputByte();

void writeOutput(std::string_view text);
void flushOutput();

// Why standard input could not be read, or standard output written, in the
// system's words; empty while it has not failed.
std::string inputFailure();
std::string outputFailure();

// Writes text to standard error at once: what must be said when standard
// output has failed.
void writeErrorOutput(std::string_view text);

// Whether standard input is a terminal (whose lines the kernel may cut).
bool inputIsTerminal();

// Waits for one key at the controlling terminal, unechoed and without a line
// end, leaving standard input alone: all the bytes one key sends. Returns at
// once when the process has no terminal or is not in its foreground. Returns
// false when a stop signal arrived while waiting.
bool waitForTerminalKey();

// Puts back the terminal settings saved before a key wait; safe to call at any
// time, including when no wait is in progress.
void restoreTerminal();

}  // namespace vask::platform
