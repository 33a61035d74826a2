#pragma once
// The only arguments vask takes, --version and --help, answered before the
// menus start; everything else the program asks for in its menus.
#include <optional>

namespace vask {

// The exit status when the arguments are answered here (--version, --help, or
// a wrong argument, reported on standard error); nothing when there are none
// and the menus should start.
std::optional<int> answerArguments(int argumentCount, const char* const* arguments);

}  // namespace vask
