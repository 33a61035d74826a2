#include "record/record_lines.h"

#include <cinttypes>
#include <cstdio>

namespace vask {
namespace {

std::string numbers(const char* format, std::uint64_t a, std::uint64_t b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string counted(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

std::string entryLine(EntryKind kind, std::string_view path, std::string_view shown,
                      const platform::FileIdentity& identity, std::uint64_t oldLength) {
  char text[128];
  std::snprintf(text, sizeof text, " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", identity.device,
                identity.inode, identity.inodeHigh, oldLength);
  std::string line(1, static_cast<char>(kind));
  line += ' ';
  line += counted(path);
  line += ' ';
  line += counted(shown);
  line += text;
  return line;
}

std::string closingStart(const Digest& newContent) {
  return numbers("=%" PRIu64 " %016" PRIx64 " ", newContent.length, newContent.value);
}

std::string closingEnd(const Digest& entry) {
  return numbers("%" PRIu64 " %016" PRIx64 "\n", entry.length, entry.value);
}

std::string contentFlight(const Digest& content) {
  return numbers("F %" PRIu64 " %016" PRIx64 "\n", content.length, content.value);
}

std::string scratchFlight(std::string_view scratchName, const Digest& content) {
  return "S " + counted(scratchName) + numbers(" %" PRIu64 " %016" PRIx64 "\n", content.length, content.value);
}

}  // namespace vask
