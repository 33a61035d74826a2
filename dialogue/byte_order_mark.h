#pragma once
#include <string_view>

namespace vask {

// The UTF-8 byte-order mark. At the start of a file being edited it stays at
// the start; at the start of a file read for a text or a fragment it is left
// out. Either way it is never part of a line that is compared.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace vask
