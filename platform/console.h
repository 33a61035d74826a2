#pragma once
// The console as the dialogue sees it: one buffered standard input shared by
// every kind of read, a buffered standard output, and a single key press read
// straight from the terminal (on POSIX) or the console (on Windows).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vask::platform {

// kEndOfInput: standard input is exhausted.
// kInterrupted: a stop (a signal, or a console event on Windows) arrived
// while waiting.
inline constexpr int kEndOfInput = -1;
inline constexpr int kInterrupted = -2;
// kInputFailed: a read of standard input failed (a folder, a descriptor
// open for writing only): not its end.
inline constexpr int kInputFailed = -3;

// Next byte of standard input (0..255), kEndOfInput, kInterrupted or
// kInputFailed. The
// bytes come as typed (what is typed in a Windows console, as UTF-8; a line
// that starts with Ctrl-Z there ends the input); line ends are the
// dialogue's to interpret.
int readInputByte();

// Looks at the next byte without consuming it; same results as readInputByte.
int peekInputByte();

void writeOutput(std::string_view text);
void flushOutput();

// Whether standard output is a terminal (on Windows a console window),
// looked at once: what only a person watching needs, such as how far a long
// step has got, is never written to a pipe or a file.
bool outputIsTerminal();

// A line shown under the output written so far, for a person watching: the
// next call rewrites it in place, eraseTransientLine or the next output
// erases it (CR, spaces, CR). It stands on the line that the next output's
// own leading line end would open, so that line end is not written again and
// the screen is left as if the line had never been shown. text: one line,
// no control characters, one column a byte; cut at 128 bytes, and to fewer
// columns than the terminal has, so that it never wraps onto a second line.
void showTransientLine(std::string_view text);
void eraseTransientLine();

// Why standard input could not be read, or standard output written, in the
// system's words; empty while it has not failed.
std::string inputFailure();
std::string outputFailure();

// Writes text to standard error at once: what must be said when standard
// output has failed.
void writeErrorOutput(std::string_view text);

// The most characters of a typed line that reach the program, where the
// system drops the rest of a longer line without a word: 4,095 when standard
// input is a POSIX terminal in line mode. None where lines come whole (a pipe,
// a file, a Windows console, which is read in pieces of any length).
std::optional<std::size_t> typedLineLimit();

// Waits for one key, unechoed and without a line end, leaving standard input
// alone: at the controlling terminal on POSIX (all the bytes one key sends,
// an escape sequence included), at the console itself (CONIN$) on Windows
// (one key press; Shift, Ctrl and Alt alone are none). Returns at once when
// there is no terminal or console to press it at, or when the process is not
// in the terminal's foreground. Returns false when a stop arrived while
// waiting.
bool waitForTerminalKey();

// Puts back the terminal's settings (the console's modes) saved before a key
// wait; safe to call at any time, including when no wait is in progress.
void restoreTerminal();

}  // namespace vask::platform
