#pragma once
// The bytes of a file in a charset other than UTF-8, shown in the charset of
// the output: decoded, made visible as every file byte is (visible_text.h),
// and put in the output's charset. A byte the file's charset has no
// character for is shown as \xHH, and a character the output's charset
// lacks as \u{HHHH}, so that nothing is lost or left raw. Memory stays that of
// the buffers here whatever the length of a line: the lines come in pieces.
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/visible_text.h"
#include "platform/charset.h"

namespace vask {

class DecodedText {
 public:
  // What one line in hand holds between two of its pieces.
  struct Line {
    VisibleState visible;
    static constexpr std::size_t kMostHeld = 8;
    char held[kMostHeld] = {};  // the start of a character the next piece ends
    std::uint8_t heldLength = 0;
    bool undecodable = false;  // some byte was shown as \xHH
    bool unshown = false;      // some character was shown as \u{HHHH}
  };

  // False when the system cannot convert from fileCharset or to
  // outputCharset: nothing is decoded then.
  bool open(std::string_view fileCharset, std::string_view outputCharset);
  bool isOpen() const { return open_; }
  const std::string& fileCharset() const { return fileCharset_; }
  const std::string& outputCharset() const { return outputCharset_; }

  // Appends the shown form of bytes of line to out; a line may come in
  // pieces of any size, and several lines may be in hand at once.
  void feed(std::string& out, std::string_view bytes, Line& line);
  // At the end of the line: what is still held.
  void finish(std::string& out, Line& line);

 private:
  std::size_t decodeRun(std::string& out, std::string_view bytes, Line& line);
  void hold(std::string& out, std::string_view left, Line& line);
  void showByte(std::string& out, char byte, Line& line);
  void showUtf8(std::string& out, std::string_view utf8, Line& line);
  void encode(std::string& out, std::string_view visible, Line& line);

  platform::PieceConverter decoder_, encoder_;
  bool open_ = false;
  bool encodes_ = false;  // the output is not in UTF-8
  std::string fileCharset_, outputCharset_;
  std::string visible_;  // cleared for each piece, its room kept
  char decoded_[16 * 1024];
  char encoded_[16 * 1024];
};

}  // namespace vask
