#pragma once

namespace vask {

enum class TextTarget { InsertText, ReplaceFragment };

// Fills the text to insert, or the line to replace, from a file the user names.
void readTextFromFile(TextTarget target);

}  // namespace vask
