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

}  // namespace vask::platform
