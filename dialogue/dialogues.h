#pragma once
// The setting dialogues of the main menu. Each begins by dropping the line end
// of the keystroke that opened it.

namespace vask {

void promptFileType();
void promptDirectory();
void chooseMethod();
void chooseTextSource();
void promptInsertText();
void promptReplaceFragment();
void promptFromTo();
void promptChain();

}  // namespace vask
