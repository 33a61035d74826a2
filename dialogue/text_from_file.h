#pragma once

#include <string_view>

namespace vask {

enum class TextTarget { InsertText, ReplaceFragment };

// Fills the text to insert, or the line to replace, from a file the user names.
void readTextFromFile(TextTarget target);

// The same from a file named on the command line, without the dialogue: a
// file that cannot be read stops as there, and so does one that is not valid
// UTF-16 after a UTF-16 mark.
void takeTextFromFile(TextTarget target, std::string_view name);

}  // namespace vask
