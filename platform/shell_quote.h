#pragma once
// A value quoted for the shell a user of this system types commands in: a
// POSIX shell, or cmd on Windows.
#include <string>
#include <string_view>

namespace vask::platform {

// The value as one argument: as it is when it holds nothing the shell would
// read otherwise, else quoted (on POSIX in single quotes, each ' written
// '\''; on Windows in double quotes, by the rules the C runtime splits a
// command line by, each " written \" and the backslashes before one
// doubled).
std::string quotedForShell(std::string_view value);

}  // namespace vask::platform
