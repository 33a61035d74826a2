#pragma once
// Shared by the Win32 platform files only.
#include <windows.h>

#include "platform/files.h"

namespace vask::platform {

// The handle inside an OpenFile.
struct FileAccess {
  static HANDLE handle(const OpenFile& file) { return reinterpret_cast<HANDLE>(file.native_); }
  static OpenFile adopt(HANDLE handle) {
    OpenFile file;
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) file.native_ = reinterpret_cast<std::intptr_t>(handle);
    return file;
  }
  static void forget(OpenFile& file) { file.native_ = OpenFile::kClosed; }
};

}  // namespace vask::platform
