#pragma once
// A step that may take long (the search of a tree, the check before the first
// edit, the edit of a large file, the undoing of a run): once it has lasted
// about a second, a line under the output says how far it has got, rewritten
// in place a few times a second, and it is erased when the step ends, leaving
// the screen as it would be without it. Only when standard output is a
// terminal; otherwise every call is a look at one flag, and not a byte
// differs.
#include <cstdint>
#include <string_view>

namespace vask {

// No step is shown from now on, even at a terminal (a run with --batch).
void hideProgress();

// A step through files, told as "  VERB 12,400 files". verb: a text that
// lasts the step ("checked", "found").
void startFilesStep(std::string_view verb);

// A step through totalBytes bytes, gone through passes times (read into the
// scratch file, then copied back), told as "  37% of 2.0 GiB" of the whole.
void startBytesStep(std::uint64_t totalBytes, int passes = 1);

// The bytes of the pass so far start again from 0.
void nextPass();

// How far the step has got: the files so far, or the bytes of this pass so
// far. Looks at the clock (no system call) only while a step is watched.
void reportDone(std::uint64_t done);

// Erases the line, if it was shown. A new step ends the one before.
void endStep();

}  // namespace vask
