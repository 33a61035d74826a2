#pragma once
// Bytes from files and file names reach the terminal only in a form that
// cannot command it: an ESC in a page could move the cursor, recolour or
// retitle the window, and a lone CR could hide the start of a line under its
// end. Every control character but tab and line feed, and a CR that does not
// stand just before a line feed, is shown as cat -v shows it (^[, ^M, ^?),
// and so are the C1 controls (U+0080 to U+009F, and such a byte standing
// alone), as M-^[. Everything else, UTF-8 included, passes as it is.
#include <string>
#include <string_view>

namespace vask {

// What a piece ended on that the next piece decides: a CR (shown as ^M
// unless a line feed follows), or the first byte of a UTF-8 C1 control.
struct VisibleState {
  char held = 0;
  bool holding = false;
  unsigned char previous = 0;
  bool changed = false;  // some byte so far had to be shown visibly
};

// Appends the visible form of bytes to out; bytes may come in pieces of any
// size, state carrying what lies between two of them.
void appendVisible(std::string& out, std::string_view bytes, VisibleState& state);
// At the end of the text: what is still held.
void finishVisible(std::string& out, VisibleState& state);

// The visible form of a whole text, such as a file name, on one line: a
// line feed in it is shown as ^J too, so that a name cannot forge a line of
// vask's own (or, in a diff, a header of another file).
std::string visibleText(std::string_view text);

// The visible form of a text of several lines, such as a message, whose line
// feeds stay line feeds.
std::string visibleLines(std::string_view text);

}  // namespace vask
