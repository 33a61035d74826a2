/*
 * Gives the marker and the append marker in a file's own encoding: UTF-8 returns the constant as
 * it stands, while UTF-16 of either byte order is converted once, on first use, into
 * function-local statics.
 */
#include "editor/markers.h"

#include <string>

#include "platform/unicode.h"

namespace vask {
namespace {

// Invalid bytes are replaced rather than making the conversion fail, and an empty string is used
// if no result comes back.
std::string inUtf16(std::string_view text, Utf16Order order) {
  return utf16Of(text, order, Invalid::Replaced).value_or(std::string());
}

// The array is indexed 0 for little-endian and 1 for big-endian, matching the bool of the
// comparison.
std::string_view markerIn(FileEncoding encoding, std::string_view marker, const std::string (&utf16)[2]) {
  if (encoding == FileEncoding::Utf8) return marker;
  return utf16[encoding == FileEncoding::Utf16BigEndian];
}

}  // namespace

std::string_view markerIn(FileEncoding encoding) {
  static const std::string kUtf16[2] = {inUtf16(kMarker, Utf16Order::LittleEndian),
                                        inUtf16(kMarker, Utf16Order::BigEndian)};
  return markerIn(encoding, kMarker, kUtf16);
}

std::string_view appendMarkerIn(FileEncoding encoding) {
  static const std::string kUtf16[2] = {inUtf16(kAppendMarker, Utf16Order::LittleEndian),
                                        inUtf16(kAppendMarker, Utf16Order::BigEndian)};
  return markerIn(encoding, kAppendMarker, kUtf16);
}

}  // namespace vask
