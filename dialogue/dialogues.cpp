/*
 * Dialogues that fill the shared jobSettings from typed lines. Each prompt first drops the line
 * end left by the keystroke that opened it, then writes its question and reads through
 * console_conventions. A value that is refused, too long or possibly cut leaves the old one in
 * place. chooseMethod builds its menu from methodName, reads one digit, and then runs the prompt
 * that the method's takes call for.
 */
#include "dialogue/dialogues.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dialogue/console_conventions.h"
#include "dialogue/job_settings.h"
#include "dialogue/text_from_file.h"
#include "dialogue/typed_name.h"
#include "platform/charset.h"

namespace vask {

void promptFileType() {
  discardOneCharacter();
  write("\n\nEnter filetype (for example: txt or html):\n");
  // File managers show the type with its dot: ".html" is html.
  constexpr std::size_t kMaxLength = decltype(jobSettings.fileType)::kMaxLength;
  // One byte more than the field, so a type at full length can still be stored with its leading
  // dot.
  char line[kMaxLength + 1];
  std::size_t length = readLineBytes(line, sizeof line);
  // readLineBytes returns the full typed length, which can be more than it stored, so the view is
  // clamped to the buffer.
  std::string_view typed(line, std::min(length, sizeof line));
  if (typed.starts_with('.')) {
    typed.remove_prefix(1);
    --length;
  }
  // length, not typed.size(), is checked, so a line longer than the buffer is refused. Example:
  // ".html" has length 5 and becomes "html" with length 4.
  if (length > kMaxLength) {
    reportTooLong(kMaxLength);
    return;
  }
  if (refusedAsName(typed)) return;
  // Fails when the system's form of the name is longer than the field.
  if (!jobSettings.fileType.assign(platform::typedName(typed))) {
    reportTooLong(kMaxLength);
    return;
  }
  // A newly typed type replaces any extra types set before.
  jobSettings.moreFileTypes.clear();
}

void promptDirectory() {
  discardOneCharacter();
  write(
      "\n\nEnter the full destination, or if program in parent folder - short adress.\n"
      "For example C:\\MyDoc\\MYTEXT\\ or MYTEXT\\ if Vaske in MyDoc directory:\n");
  // Room for the quotes around a folder at its longest.
  constexpr std::size_t kMaxLength = decltype(jobSettings.directory)::kMaxLength;
  // Two bytes more than the field, for quotes around a folder at its longest.
  char line[kMaxLength + 3];
  std::size_t length = readLineBytes(line, sizeof line);
  const std::string typedName = platform::typedName(std::string_view(line, std::min(length, sizeof line)));
  const std::string_view typed = typedName;
  std::string_view folder = withoutSurroundingQuotes(typed);
  const std::string_view separator = separatorForQuotedFolder(typed);
  // The folder is measured without its quotes but with the separator that will be appended to it.
  if (length > sizeof line || folder.size() + separator.size() > kMaxLength) {
    reportTooLong(kMaxLength);
    return;
  }
  if (refusedAsCut(length)) return;
  if (refusedAsName(folder)) return;
  std::string withSeparator(folder);
  withSeparator += separator;
  jobSettings.directory.assign(withSeparator);
}

void promptInsertText() {
  discardOneCharacter();
  write("\n\nEnter some fragment which you want to insert and then ENTER:\n");
  readLineInto(jobSettings.insertText);
}

void promptReplaceFragment() {
  discardOneCharacter();
  write("\n\nEnter some fragment which you want to replace and then ENTER:\n");
  readLineInto(jobSettings.replaceFragment);
}

void promptFromTo() {
  discardOneCharacter();
  write("\nEnter some kind of fragment from (replace)...");
  readLineInto(jobSettings.fromFragment);
  write("\nEnter some kind of fragment to (keep)...");
  readLineInto(jobSettings.toFragment);
}

void promptChain() {
  discardOneCharacter();
  write("\nEnter variable filename: ");
  readNameInto(jobSettings.chainName);
  write("\nEnter number of clone files: ");
  // On bad input readCount keeps the old chainCount and leaves the line end in place.
  readCount(jobSettings.chainCount);
}

namespace {

// Reads until one of the accepted characters; others are dropped silently.
char readOneOf(char lowest, char highest) {
  // The line end after the accepted digit stays unread; the next prompt's discardOneCharacter
  // drops it.
  for (;;) {
    char c = readCharacter();
    if (c >= lowest && c <= highest) return c;
  }
}

}  // namespace

void chooseMethod() {
  discardOneCharacter();
  // The names the record of a run keeps are these, so they are written once.
  std::string menu = "\n\nEnter your choise:\n";
  // Menu digits map straight to method values: digit '3' becomes EditMethod value 3.
  const char lastDigit = static_cast<char>('0' + static_cast<int>(kLastMethod));
  for (char digit = '1'; digit <= lastDigit; ++digit) {
    menu += digit;
    menu += ". ";
    menu += methodName(static_cast<EditMethod>(digit - '0'));
    menu += '\n';
  }
  write(menu);
  char digit = readOneOf('1', lastDigit);
  jobSettings.method = static_cast<EditMethod>(digit - '0');
  const MethodTakes takes = methodRow(jobSettings.method).takes;
  switch (takes) {
    case MethodTakes::Fragment:
      promptReplaceFragment();
      break;
    case MethodTakes::FragmentFromFile:
      readTextFromFile(TextTarget::ReplaceFragment);
      break;
    case MethodTakes::FromTo:
      promptFromTo();
      break;
    case MethodTakes::Chain:
      promptChain();
      break;
    case MethodTakes::Nothing:
      break;
  }
}

void chooseTextSource() {
  discardOneCharacter();
  write("\n\nEnter your choise:\n1. Change text\n2. Change text (use file)");
  // Only '1' or '2' is accepted; every other character is silently dropped.
  if (readOneOf('1', '2') == '1') {
    promptInsertText();
  } else {
    readTextFromFile(TextTarget::InsertText);
  }
}

}  // namespace vask
