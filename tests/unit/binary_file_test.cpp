/*
 * Checks isBinaryStart against a table of file starts, each with its expected verdict; by the
 * rows, a NUL within the first kBinaryReach bytes makes a file binary unless a UTF-16 or UTF-32
 * byte-order mark leads, and only a whole signature at the very first byte counts.
 */
#include "editor/binary_file.h"

#include <gtest/gtest.h>

#include <string>

namespace vask {
namespace {

using namespace std::string_literals;

struct StartCase {
  const char* name;
  std::string start;
  bool binary;
};

TEST(BinaryFile, IsToldByItsFirstBytes) {
  const std::string page = "<!DOCTYPE html>\n<p>a page</p>\n";
  // Rows holding a NUL use the s suffix, since a plain literal turned into std::string would end
  // at its first NUL, so "a\0b\n" would become just "a".
  const StartCase cases[] = {
      {"a page", page, false},
      {"an empty file", "", false},
      {"Ctrl-Z, bytes above 127, control characters", "a\x1a\xff\x01\x7f\n", false},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBFtext\n", false},
      {"a NUL byte", "a\0b\n"s, true},
      {"a NUL byte as the very first", "\0"s, true},
      {"a NUL byte as the last of 8 KiB", std::string(kBinaryReach - 1, 'a') + '\0', true},
      {"a NUL byte just past 8 KiB", std::string(kBinaryReach, 'a') + '\0', false},
      {"UTF-16LE with its mark", "\xFF\xFE<\0p\0>\0\n\0"s, false},
      {"UTF-16BE with its mark", "\xFE\xFF\0<\0p\0>\0\n"s, false},
      {"UTF-16LE without a mark", "<\0p\0>\0\n\0"s, true},
      {"a UTF-32LE mark (refused as such elsewhere)", "\xFF\xFE\0\0a\0\0\0"s, false},
      {"a UTF-32BE mark (refused as such elsewhere)", "\0\0\xFE\xFF\0\0\0a"s, false},
      {"gzip", "\x1F\x8B\x08\x00"s, true},
      {"gzip's two bytes alone", "\x1F\x8B", true},
      {"zip", "PK\x03\x04\x14", true},
      {"an empty zip", "PK\x05\x06", true},
      {"a spanned zip", "PK\x07\x08", true},
      {"PK and text", "PKZIP is a program\n", false},
      {"PNG", "\x89PNG\r\n\x1A\n", true},
      {"PNG cut short", "\x89PNG\r\n", false},
      {"GIF87a", "GIF87a\x01", true},
      {"GIF89a", "GIF89a\x01", true},
      {"GIF and text", "GIF images\n", false},
      {"JPEG", "\xFF\xD8\xFF\xE0", true},
      {"JPEG's first two bytes", "\xFF\xD8 text", false},
      {"PDF", "%PDF-1.7\n", true},
      {"%PDF without its dash", "%PDF is a format\n", false},
      {"a signature further in", "text\n%PDF-1.7\n", false},
  };
  // EXPECT rather than ASSERT, so every failing row is reported by its name and the loop goes on.
  for (const StartCase& c : cases) EXPECT_EQ(isBinaryStart(c.start), c.binary) << c.name;
}

}  // namespace
}  // namespace vask
