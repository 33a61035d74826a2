#pragma once

namespace vask {

// What a method did to one file. LeftAsItWas: under --only-changed, the
// method would not have changed it, and it was neither written nor recorded.
enum class FileEdit { Written, LeftAsItWas };

}  // namespace vask
