#pragma once
// For the Win32 platform files only: UTF-8 inside the program, UTF-16 for the
// system, and the path spelling the system's calls want.
#include <string>
#include <string_view>

namespace vask::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The typed path for a system call: both separators as '\', and, when it is
// too long for the classic limit of 260 characters, made absolute under the
// \\?\ (or \\?\UNC\) prefix that lifts that limit.
std::wstring systemPathW(std::string_view typed);

// The path every file is opened by: absolute, under the \\?\ (or \\?\UNC\)
// prefix, so that the system takes the name as it is. A path already under
// the prefix (a found file's: foundFolderPathW and its name as listed) is
// used as it is; any other is a typed one, whose final name loses a final dot
// or space as Win32 would drop it, and is then never taken for a device.
std::wstring openingPathW(std::string_view systemPath);

// The folder of a search, typed, as the prefixed absolute path its found
// names are appended to exactly as listed: a name with a final dot or space,
// or one like aux.html, is then that file and no other.
std::wstring foundFolderPathW(std::string_view typedFolder);

// The message for the last error of a system call, worded as on POSIX for the
// errors both systems share, so a report reads the same everywhere.
std::string describeError(unsigned long error);

}  // namespace vask::platform
