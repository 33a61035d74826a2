#pragma once
// Shared by the platform files only: the two console calls that each system
// makes its own way, beneath the typed-input buffer (console_input.cpp) and
// the output buffer (console_output.cpp) that both share.
#include <cstddef>
#include <span>
#include <string_view>

namespace vask::platform {

inline constexpr std::size_t kInputCapacity = 64 * 1024;

// Waits for standard input and reads what it has next into buffer: the number
// of bytes (at least one), kEndOfInput at its end, kInputFailed when it
// cannot be read (on Windows taken as its end, which a pipe's end there looks
// like), or kInterrupted when a stop arrived first.
int readRawInput(std::span<char, kInputCapacity> buffer);

// Writes all of text to standard output, or as much as a broken output takes.
void writeRawOutput(std::string_view text);

// How many columns the terminal (the console) that standard output is has
// now, where a longer line wraps onto the next; 0 when it cannot be told.
// Asked at each use: a window may be made narrower at any time.
std::size_t outputColumns();

}  // namespace vask::platform
