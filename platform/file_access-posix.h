#pragma once
// Shared by the POSIX platform files only.
#include "platform/files.h"

namespace vask::platform {

// The descriptor inside an OpenFile, for the POSIX platform files only.
struct FileAccess {
  static int descriptor(const OpenFile& file) { return static_cast<int>(file.native_); }
  static OpenFile adopt(int descriptor) {
    OpenFile file;
    if (descriptor >= 0) file.native_ = descriptor;
    return file;
  }
  static int release(OpenFile& file) {
    int kept = descriptor(file);
    file.native_ = OpenFile::kClosed;
    return kept;
  }
};

}  // namespace vask::platform
