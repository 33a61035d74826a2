#pragma once
// For the Win32 platform files only: UTF-8 inside the program, UTF-16 for the
// system, and the system's error messages.
#include <string>
#include <string_view>

namespace vask::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The message for the last error of a system call, worded as on POSIX for the
// errors both systems share, so a report reads the same everywhere.
std::string describeError(unsigned long error);

}  // namespace vask::platform
