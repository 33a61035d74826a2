/*
 * Copies bytes into a form a terminal shows but does not obey. put decides each byte, and it holds
 * back a CR or a C2 byte until the next byte, in VisibleState, so that a text can be passed in
 * pieces. finishVisible gives out whatever is still held at the end. visibleLines keeps line feeds
 * as they are, and visibleText shows each one as ^J.
 */
#include "dialogue/visible_text.h"

namespace vask {
namespace {

constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kC1Lead = 0xC2;  // U+0080 to U+009F are C2 80 to C2 9F

bool isC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The high half is shown as M- followed by the low byte's form, and the low byte plus 0x40 gives
// the letter: 0x1B is ^[, 0x9B is M-^[, 0x7F is ^?.
void showControl(std::string& out, unsigned char byte, VisibleState& state) {
  state.changed = true;
  if (byte >= 0x80) {
    out += "M-";
    byte = static_cast<unsigned char>(byte - 0x80);
  }
  out += '^';
  out += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
}

void put(std::string& out, unsigned char byte, VisibleState& state) {
  if (state.holding) {
    state.holding = false;
    const auto held = static_cast<unsigned char>(state.held);
    if (held == kCarriageReturn && byte == '\n') {
      out += "\r\n";
      state.previous = byte;
      return;
    }
    // C2 followed by 80 to 9F is the UTF-8 form of a C1 control, so only the second byte is shown
    // and the C2 is dropped: C2 9B gives M-^[.
    if (held == kC1Lead && isC1(byte)) {
      showControl(out, byte, state);
      state.previous = byte;
      return;
    }
    if (held == kCarriageReturn) {
      showControl(out, held, state);
    } else {
      out += static_cast<char>(held);
    }
  }
  // These two bytes mean something only together with the byte after them, so they wait in state,
  // even across the end of a piece.
  if (byte == kCarriageReturn || byte == kC1Lead) {
    state.held = static_cast<char>(byte);
    state.holding = true;
  } else if (byte == '\t' || byte == '\n') {
    out += static_cast<char>(byte);
  } else if (byte < 0x20 || byte == 0x7F || (isC1(byte) && state.previous < 0x80)) {
    // A C1 byte after ASCII belongs to no UTF-8 character: on a terminal
    // that is not in UTF-8 it is a control.
    showControl(out, byte, state);
  } else {
    out += static_cast<char>(byte);
  }
  state.previous = byte;
}

}  // namespace

void appendVisible(std::string& out, std::string_view bytes, VisibleState& state) {
  for (char byte : bytes) put(out, static_cast<unsigned char>(byte), state);
}

void finishVisible(std::string& out, VisibleState& state) {
  if (!state.holding) return;
  state.holding = false;
  const auto held = static_cast<unsigned char>(state.held);
  if (held == kCarriageReturn) {
    showControl(out, held, state);
  } else {
    out += static_cast<char>(held);
  }
}

std::string visibleLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  VisibleState state;
  appendVisible(out, text, state);
  finishVisible(out, state);
  return out;
}

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  VisibleState state;
  for (std::size_t start = 0;;) {
    const std::size_t lineFeed = text.find('\n', start);
    // The piece handed on stops before the line feed, which is shown below as ^J.
    appendVisible(out, text.substr(start, lineFeed == std::string_view::npos ? lineFeed : lineFeed - start), state);
    if (lineFeed == std::string_view::npos) break;
    finishVisible(out, state);  // a CR just before it is no line end here
    // showControl does not write this ^J, so changed is set here by hand.
    out += "^J";
    state.changed = true;
    start = lineFeed + 1;
  }
  finishVisible(out, state);
  return out;
}

}  // namespace vask
