#pragma once
// The charset a file's lines are decoded from to be shown: the one its first
// bytes declare, found as the run finds it (charset_prescan.h), when that is
// not UTF-8. A file that starts with a byte-order mark (UTF-8, or UTF-16,
// which the diff decodes on its own) or declares nothing has none, and is
// shown as its bytes are. Pure logic over the bytes given, so that anything
// that shows a file's lines can find its charset again from the file.
#include <optional>
#include <string_view>

namespace vask {

// head: the file's first kDeclarationReach bytes, or fewer for a shorter file.
std::optional<std::string_view> charsetToDecode(std::string_view head);

}  // namespace vask
