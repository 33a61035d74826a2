#pragma once
// The only arguments vask takes: --version and --help, answered before the
// menus start, --undo, which takes the last run back instead of starting
// them, --show, which shows what that run changed, and --preview, which
// starts them with every run shown before it edits; everything else the
// program asks for in its menus.
#include <optional>

namespace vask {

// The exit status when the arguments are answered here (--version, --help, or
// a wrong argument, reported on standard error); nothing when there are none
// and the menus should start.
std::optional<int> answerArguments(int argumentCount, const char* const* arguments);

// Whether the one argument is --undo.
bool asksForUndo(int argumentCount, const char* const* arguments);

// Whether the one argument is --preview.
bool asksForPreview(int argumentCount, const char* const* arguments);

// Whether the one argument is --show.
bool asksForShow(int argumentCount, const char* const* arguments);

}  // namespace vask
