#pragma once
// The charset a file's lines are decoded from to be shown: the one its first
// bytes declare, found as the run finds it (charset_prescan.h), when that is
// not UTF-8. A file that starts with a byte-order mark (UTF-8, or UTF-16,
// which the diff decodes on its own) or declares nothing has none, and is
// shown as its bytes are. Pure logic over the bytes given, so that anything
// that shows a file's lines (the preview, vask --show) finds its charset
// again from the file, and says alike what it shows otherwise.
#include <optional>
#include <string>
#include <string_view>

#include "editor/preview_diff.h"

namespace vask {

// head: the file's first kDeclarationReach bytes, or fewer for a shorter file.
std::optional<std::string_view> charsetToDecode(std::string_view head);

// The line before a file's diff that says what it shows otherwise than the
// file holds it: decoded from decodedFrom (empty: not decoded) into shownIn,
// control characters made visible, in the lines or the name. Empty when
// nothing is.
std::string shownOtherwise(std::string_view decodedFrom, std::string_view shownIn, const DiffTotals& totals,
                           bool nameMadeVisible);

}  // namespace vask
