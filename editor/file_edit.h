#pragma once
#include "editor/line_rewrite.h"

namespace vask {

// What a method did to one file. LeftAsItWas: under --only-changed, the
// method would not have changed it, and it was neither written nor recorded.
enum class FileEdit { Written, LeftAsItWas };

// That, and what a line rule's rewrite found in the file.
struct FileOutcome {
  FileEdit edit = FileEdit::Written;
  RewriteFindings findings;
};

}  // namespace vask
