/*
 * Finds the charset a file's lines are decoded from to be shown, and builds the note that says
 * what a diff shows otherwise than the file holds it.
 */
#include "editor/shown_charset.h"

#include "editor/charset_prescan.h"
#include "platform/unicode.h"

namespace vask {

// A byte-order mark or a UTF-16 order wins before any declaration is looked for, and a declared
// "UTF-8" is shown as its bytes, like no declaration.
std::optional<std::string_view> charsetToDecode(std::string_view head) {
  if (head.starts_with(kByteOrderMark) || utf16OrderOf(head)) return std::nullopt;
  std::optional<Declaration> declared = declarationIn(head);
  if (!declared || declared->charset == "UTF-8") return std::nullopt;
  return declared->charset;
}

std::string shownOtherwise(std::string_view decodedFrom, std::string_view shownIn, const DiffTotals& totals,
                           bool nameMadeVisible) {
  const bool decoded = !decodedFrom.empty();
  // Bytes not of the charset or characters shownIn lacks add a part only when decoded or made
  // visible is set already.
  if (!decoded && !totals.madeVisible && !nameMadeVisible) return {};
  // What was shown otherwise than as the file holds it, in turn.
  std::string why;
  // Parts are joined by "; ": decoded and made visible gives "(X, shown as Y; control characters
  // shown as ^X and M-^X: this diff is for reading, not for patch)".
  auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
  if (decoded) add(std::string(decodedFrom) + ", shown as " + std::string(shownIn));
  if (totals.madeVisible || nameMadeVisible) add("control characters shown as ^X and M-^X");
  if (totals.undecodable) add("bytes not of " + std::string(decodedFrom) + " shown as \\xHH");
  if (totals.unshown) add("characters " + std::string(shownIn) + " lacks shown as \\u{HHHH}");
  return "\n(" + why + ": this diff is for reading, not for patch)";
}

}  // namespace vask
