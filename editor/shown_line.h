#pragma once
// A line of a file as a diff shows it: its bytes as they are, decoded from
// the file's charset, or decoded from UTF-16, always in their visible form
// (dialogue/visible_text.h), fed in pieces of any size.
#include <string>
#include <string_view>

#include "dialogue/decoded_text.h"
#include "dialogue/visible_text.h"
#include "editor/file_encoding.h"
#include "platform/unicode.h"

namespace vask {

// A line being shown: its visible form's state, half a UTF-16 code unit or
// pair held between two pieces, and its decoding from the file's charset.
struct ShownLine {
  VisibleState visible;
  Utf16Reader utf16;
  DecodedText::Line decoded;
};

// Appends the visible form of a file's bytes: as they are, decoded from
// their charset, or decoded from UTF-16 (an unpaired surrogate, or half a
// code unit, as U+FFFD).
struct Showing {
  FileEncoding encoding;
  ShownLine& line;
  DecodedText* decoding;

  void feed(std::string& out, std::string_view bytes);
  void finish(std::string& out);
};

}  // namespace vask
