#include "platform/shell_quote.h"

namespace vask::platform {
namespace {

bool isPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:\\,+@").find(c) != std::string_view::npos;
}

}  // namespace

std::string quotedForShell(std::string_view value) {
  bool plain = !value.empty();
  for (char c : value) plain = plain && isPlain(c);
  if (plain) return std::string(value);
  // Inside double quotes cmd leaves & | < > ^ alone; the C runtime then
  // reads \" as a quote and a run of backslashes before a quote as half as
  // many.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace vask::platform
