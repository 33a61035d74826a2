#include "dialogue/decoded_text.h"

#include <algorithm>
#include <cstring>

#include "platform/unicode.h"

namespace vask {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr char kDigits[] = "0123456789ABCDEF";

// \xHH, in form.
std::string_view byteForm(char byte, char (&form)[4]) {
  const auto value = static_cast<unsigned char>(byte);
  form[0] = '\\';
  form[1] = 'x';
  form[2] = kDigits[value >> 4];
  form[3] = kDigits[value & 0xF];
  return std::string_view(form, sizeof form);
}

void putPointForm(std::string& out, unsigned long point) {
  char digits[8];
  std::size_t count = 0;
  for (unsigned long rest = point; rest != 0 || count < 4; rest >>= 4) digits[count++] = kDigits[rest & 0xF];
  out += "\\u{";
  while (count > 0) out += digits[--count];
  out += '}';
}

}  // namespace

bool DecodedText::open(std::string_view fileCharset, std::string_view outputCharset) {
  fileCharset_ = fileCharset;
  outputCharset_ = outputCharset;
  encodes_ = outputCharset != kUtf8;
  open_ = decoder_.open(fileCharset, kUtf8) && (!encodes_ || encoder_.open(kUtf8, outputCharset));
  return open_;
}

void DecodedText::feed(std::string& out, std::string_view bytes, Line& line) {
  if (line.heldLength > 0) {
    // The held start of a character, completed by the first bytes of this
    // piece; whatever of them is decoded with it is not decoded again.
    char joined[2 * Line::kMostHeld];
    const std::size_t held = line.heldLength;
    const std::size_t taken = std::min(bytes.size(), Line::kMostHeld);
    std::memcpy(joined, line.held, held);
    std::memcpy(joined + held, bytes.data(), taken);
    line.heldLength = 0;
    const std::size_t used = decodeRun(out, std::string_view(joined, held + taken), line);
    if (used < held || taken == bytes.size()) {
      // The whole piece was taken, and what is left starts a character.
      hold(out, std::string_view(joined + used, held + taken - used), line);
      return;
    }
    bytes.remove_prefix(used - held);
  }
  hold(out, bytes.substr(decodeRun(out, bytes, line)), line);
}

void DecodedText::hold(std::string& out, std::string_view left, Line& line) {
  // No character is as long as what may be held; more is no character.
  while (left.size() > Line::kMostHeld / 2) {
    showByte(out, left.front(), line);
    left.remove_prefix(1);
  }
  std::memcpy(line.held, left.data(), left.size());
  line.heldLength = static_cast<std::uint8_t>(left.size());
}

void DecodedText::finish(std::string& out, Line& line) {
  for (std::size_t at = 0; at < line.heldLength; ++at) showByte(out, line.held[at], line);
  line.heldLength = 0;
  visible_.clear();
  finishVisible(visible_, line.visible);
  encode(out, visible_, line);
}

// Decodes bytes up to a character the end of bytes cuts; how far it got.
std::size_t DecodedText::decodeRun(std::string& out, std::string_view bytes, Line& line) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const platform::PieceConversion step = decoder_.convert(bytes.substr(at), decoded_);
    showUtf8(out, std::string_view(decoded_, step.written), line);
    at += step.read;
    switch (step.outcome) {
      case platform::PieceOutcome::Done:
      case platform::PieceOutcome::OutputFull:
        break;
      case platform::PieceOutcome::Invalid:
        // As many bytes as the charset's decoder takes for one error.
        for (std::size_t shown = 0; shown < step.invalidLength && at < bytes.size(); ++shown)
          showByte(out, bytes[at++], line);
        break;
      case platform::PieceOutcome::Incomplete:
        return at;
    }
  }
  return at;
}

void DecodedText::showByte(std::string& out, char byte, Line& line) {
  char form[4];
  line.undecodable = true;
  showUtf8(out, byteForm(byte, form), line);
}

void DecodedText::showUtf8(std::string& out, std::string_view utf8, Line& line) {
  if (utf8.empty()) return;
  visible_.clear();
  appendVisible(visible_, utf8, line.visible);
  encode(out, visible_, line);
}

// The visible text in the output's charset. It holds whole characters: the
// decoder writes nothing of a character it cannot write whole, and the
// visible form holds back only a CR or the lead byte of a C1 control.
void DecodedText::encode(std::string& out, std::string_view visible, Line& line) {
  if (!encodes_) {
    out += visible;
    return;
  }
  while (!visible.empty()) {
    const platform::PieceConversion step = encoder_.convert(visible, encoded_);
    out.append(encoded_, step.written);
    visible.remove_prefix(step.read);
    switch (step.outcome) {
      case platform::PieceOutcome::Done:
      case platform::PieceOutcome::OutputFull:
        break;
      case platform::PieceOutcome::Invalid:
      case platform::PieceOutcome::Incomplete: {
        // The forms are ASCII, which every output charset holds.
        const Utf8Sequence character = utf8SequenceAt(visible, 0);
        if (character.length == 0) {
          char form[4];
          out += byteForm(visible.front(), form);
          visible.remove_prefix(1);
        } else {
          putPointForm(out, character.point);
          visible.remove_prefix(character.length);
        }
        line.unshown = true;
        break;
      }
    }
  }
}

}  // namespace vask
