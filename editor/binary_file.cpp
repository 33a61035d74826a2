#include "editor/binary_file.h"

#include <algorithm>
#include <cstring>

#include "platform/unicode.h"

namespace vask {
namespace {

// What gzip, zip (an archive, an empty one, a spanned one), PNG, GIF, JPEG
// and PDF files begin with.
constexpr std::string_view kSignatures[] = {
    std::string_view("\x1F\x8B", 2),   std::string_view("PK\x03\x04", 4),        std::string_view("PK\x05\x06", 4),
    std::string_view("PK\x07\x08", 4), std::string_view("\x89PNG\r\n\x1A\n", 8), std::string_view("GIF87a", 6),
    std::string_view("GIF89a", 6),     std::string_view("\xFF\xD8\xFF", 3),      std::string_view("%PDF-", 5),
};

}  // namespace

bool isBinaryStart(std::string_view start) {
  // UTF-32LE's mark begins with UTF-16LE's; both are text, and what cannot
  // be edited of them is refused elsewhere, by its own reason.
  if (utf16OrderOf(start) || start.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return false;
  for (std::string_view signature : kSignatures)
    if (start.starts_with(signature)) return true;
  start = start.substr(0, std::min(start.size(), kBinaryReach));
  return std::memchr(start.data(), '\0', start.size()) != nullptr;
}

}  // namespace vask
