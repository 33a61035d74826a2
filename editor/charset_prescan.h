#pragma once
// The charset a page or an XML file declares in its first bytes, found as
// browsers find it before they parse a page: a <meta charset>, a
// <meta http-equiv="Content-Type" content="...; charset=...">, or an XML
// declaration's encoding. Pure logic over the bytes given.
#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/charset_labels.h"

namespace vask {

// A declaration counts only within this many bytes from the start.
inline constexpr std::size_t kDeclarationReach = 1024;

struct Declaration {
  std::string_view charset;  // as charsetOfLabel names it (charset_labels.h)
  bool page = false;         // the file is a web page: a <meta> says so, or the start holds <html
};

// The declaration in head (the first kDeclarationReach bytes, or fewer, of a
// file that starts with no byte-order mark); none when there is none, its
// label is unknown, or it is cut off by head's end. A <meta> that declares
// UTF-16 is taken for UTF-8, as browsers take it, since a page read that
// far as ASCII cannot be UTF-16.
std::optional<Declaration> declarationIn(std::string_view head);

}  // namespace vask
