#include "editor/shown_charset.h"

#include "editor/charset_prescan.h"
#include "platform/unicode.h"

namespace vask {

std::optional<std::string_view> charsetToDecode(std::string_view head) {
  if (head.starts_with(kByteOrderMark) || utf16OrderOf(head)) return std::nullopt;
  std::optional<Declaration> declared = declarationIn(head);
  if (!declared || declared->charset == "UTF-8") return std::nullopt;
  return declared->charset;
}

}  // namespace vask
