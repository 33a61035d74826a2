#pragma once
// For the Win32 platform files only: the path spelling the system's calls
// want, defined in system_path-win32.cpp beside toSystemPath.
#include <string>
#include <string_view>

namespace vask::platform {

// A typed path (or a system path again, which it leaves as it is) for a
// system call: both separators as '\', and, when it is too long for the
// classic limit of 260 characters, made absolute under the \\?\ (or
// \\?\UNC\) prefix that lifts that limit.
std::wstring systemPathW(std::string_view typed);

}  // namespace vask::platform
