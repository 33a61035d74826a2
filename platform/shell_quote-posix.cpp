/*
 * Quotes a value for a POSIX shell: plain values pass unchanged, and anything else goes in single
 * quotes.
 */
#include "platform/shell_quote.h"

namespace vask::platform {
namespace {

bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:=,+@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string quotedForShell(std::string_view value) {
  // Empty is never plain: it yields '', so the argument is not lost.
  bool plain = !value.empty();
  for (char c : value) plain = plain && isPlain(c);
  if (plain) return std::string(value);
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace vask::platform
