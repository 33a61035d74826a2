#pragma once
// The conventions every dialogue follows: how input is consumed, how the
// program pauses, and how it stops.
#include <cstdint>
#include <optional>
#include <string_view>

#include "dialogue/fixed_text.h"
#include "dialogue/stops.h"
#include "platform/charset.h"

namespace vask {

void write(std::string_view text);
// Progress must be seen while a long run goes on, not when it ends.
void showNow();
// A progress line: shown at once when a slow step follows it, otherwise at
// the latest a tenth of a second after the last one was shown, so that a run
// over thousands of small files does not pay a console write for each.
void showProgress(bool slowStepFollows);

// The next typed character; the end of input or a stop signal ends the process.
char readCharacter();

// One character read whose result is dropped: the line end left behind by
// the keystroke that opened a dialogue.
void discardOneCharacter();

// The answer to a yes-or-no question: y or n, in either case; any other
// character asks again, ask() being called before each read (for a question
// written again each time, or for nothing).
template <typename Ask>
bool readYesOrNo(Ask ask) {
  for (;;) {
    ask();
    char answer = readCharacter();
    if (answer == 'y' || answer == 'Y') return true;
    if (answer == 'n' || answer == 'N') return false;
  }
}

// The answer to a question of vask's own (not the summary's, which keeps the
// rule above): y or yes for yes, n or no for no, whatever their case and the
// blanks around them; any other line writes again, and reads again. The
// answer's line end is left unread, as a typed y's is.
bool readYesOrNoWord(std::string_view askAgain);

// The same, for a question that follows another: the line end the last
// answer left is passed over first. None when the input has ended.
std::optional<bool> readNextYesOrNoWord(std::string_view askAgain);

// One key straight from the terminal; returns at once without one.
void waitForKey();

enum class LineRead { Stored, TooLong, Refused };

// Reads up to the next line feed and consumes it. The line is stored only when
// it fits and cannot have been cut by a terminal; otherwise the field stays as
// it was.
template <std::size_t Capacity>
LineRead readLineInto(FixedText<Capacity>& field);

// Whether a typed name holds a byte below 32 other than a tab (a NUL typed
// as Ctrl-@ or Ctrl-Space, say), which no name handed to the system may hold;
// if so, says that it is refused.
bool refusedAsName(std::string_view typed);

// readLineInto for a name: also refused when refusedAsName.
template <std::size_t Capacity>
LineRead readNameInto(FixedText<Capacity>& field);

// Says that a typed value was refused for its length.
void reportTooLong(std::size_t maxLength);

// Where the system cuts typed lines at a limit without a word (a terminal), a
// line of exactly that length may be the start of a longer one: then says so
// and returns true, so that the value is refused rather than stored cut.
bool refusedAsCut(std::size_t length);

// Skips white space, then reads an optionally signed decimal number into count.
// Anything else, or a number that does not fit, leaves count as it was and drops
// the rest of the line, leaving its line end for the menu to discard.
bool readCount(std::int32_t& count);

// Reads a line of any length into buffer, up to its capacity; longer lines are
// consumed whole. Returns the full length typed.
std::size_t readLineBytes(char* buffer, std::size_t capacity);

enum class LineKind { Text, Name };

template <std::size_t Capacity>
LineRead readLineOfKindInto(FixedText<Capacity>& field, LineKind kind) {
  char line[Capacity];
  std::size_t length = readLineBytes(line, Capacity);
  if (length > FixedText<Capacity>::kMaxLength) {
    reportTooLong(FixedText<Capacity>::kMaxLength);
    return LineRead::TooLong;
  }
  if (refusedAsCut(length)) return LineRead::TooLong;
  const std::string_view typed(line, length);
  if (kind == LineKind::Text) {
    field.assign(typed);
    return LineRead::Stored;
  }
  if (refusedAsName(typed)) return LineRead::Refused;
  // In the system's form, which may be longer than the bytes typed.
  if (!field.assign(platform::typedName(typed))) {
    reportTooLong(FixedText<Capacity>::kMaxLength);
    return LineRead::TooLong;
  }
  return LineRead::Stored;
}

template <std::size_t Capacity>
LineRead readLineInto(FixedText<Capacity>& field) {
  return readLineOfKindInto(field, LineKind::Text);
}

template <std::size_t Capacity>
LineRead readNameInto(FixedText<Capacity>& field) {
  return readLineOfKindInto(field, LineKind::Name);
}

}  // namespace vask
