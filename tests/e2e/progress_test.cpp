// The progress of a long step at a terminal: a line under the output, shown
// once the step has lasted about a second, rewritten in place and erased at
// its end, so that the screen is left as without it; never anywhere else.
// The steps are made slow for real by the fault shim (VASK_SLOW: every call
// of one system call takes longer, as on a slow share).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/terminal_run.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {

namespace fs = std::filesystem;

// vask at a pseudo-terminal (see terminal_run.h), its records in stateHome.
// Only the fault-injecting build knows VASK_SLOW; the shipped one is run
// where nothing is slowed.
TerminalRun runSlowedAtTerminal(const fs::path& folder, const fs::path& stateHome, const std::string& input,
                                const std::string& slow, const std::vector<std::string>& arguments,
                                unsigned short columns = 0) {
  return runAtTerminal(folder, input,
                       {.stateHome = stateHome,
                        .arguments = arguments,
                        .slow = slow,
                        .binary = slow.empty() ? VASK_BINARY : VASK_FAULTY_BINARY,
                        .columns = columns,
                        .pressKeys = true});
}

// The bytes without what only a terminal is told after a run: its counts
// and warnings, between the last file and "Now OK".
std::string withoutCounts(std::string output) {
  for (std::size_t at = 0; (at = output.find("\n\nFiles found:", at)) != std::string::npos;)
    output.erase(at, output.find("\nNow OK", at) - at);
  return output;
}

// The bytes without the progress lines: each erase (CR, spaces, CR) is taken
// out together with what was shown since the last line end, which stays, as
// the line end the next output would have written itself.
std::string withoutProgress(const std::string& output) {
  std::string left = output;
  for (std::size_t at = 0; (at = left.find('\r', at)) != std::string::npos;) {
    std::size_t end = left.find_first_not_of(' ', at + 1);
    if (end == std::string::npos || end == at + 1 || left[end] != '\r') {
      ++at;
      continue;
    }
    std::size_t lineStart = left.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    left.erase(lineStart, end + 1 - lineStart);
    at = lineStart;
  }
  return left;
}

// What a terminal shows once the bytes are written: CR goes back to the start
// of the line, LF down to the start of the next one, any other byte is
// written over what was there. Blanks at the end of a line are not seen.
// With a width, a byte written past the last column goes to the start of the
// next line first, as a terminal wraps.
std::string finalScreen(const std::string& output, std::size_t width = 0) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0;
  for (char c : output) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      column = 0;
      if (++row == lines.size()) lines.emplace_back();
    } else {
      if (width > 0 && column == width) {
        column = 0;
        if (++row == lines.size()) lines.emplace_back();
      }
      if (lines[row].size() <= column) lines[row].resize(column + 1, ' ');
      lines[row][column++] = c;
    }
  }
  std::string screen;
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
    screen += line + "\n";
  }
  return screen;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every mention of the folder a run worked in, as FOLDER: an undo names the
// files it puts back by their whole path; and the minute an undo says its run
// began, as TIME, since runs set up apart may fall in different minutes.
// The lines vask writes only at a terminal, beside what a pipe gets: the run
// as a command.
std::string withoutTerminalLines(std::string output) {
  constexpr std::string_view kCommand = "\nAs a command: ";
  for (std::size_t at = 0; (at = output.find(kCommand, at)) != std::string::npos;)
    output.erase(at, output.find('\n', at + 1) - at);
  return output;
}

std::string withFolderAsWord(std::string output, const fs::path& folder) {
  const std::string path = fs::absolute(folder).lexically_normal().string();
  for (std::size_t at = 0; (at = output.find(path, at)) != std::string::npos; at += 6)
    output.replace(at, path.size(), "FOLDER");
  constexpr std::string_view kRunAt = "The last run, at ";
  constexpr std::size_t kMinuteLength = std::string_view("YYYY-MM-DD HH:MM").size();
  for (std::size_t at = 0; (at = output.find(kRunAt, at)) != std::string::npos;) {
    at += kRunAt.size();
    output.replace(at, std::min(kMinuteLength, output.size() - at), "TIME");
  }
  return output;
}

struct SlowStep {
  const char* name;
  // Makes the files in the folder, and the record of a run there when the
  // step is an undo (records in the state folder given).
  std::function<void(const fs::path&, const fs::path&)> setUp;
  std::string input;
  std::string slow;                       // VASK_SLOW
  std::vector<std::string> progressSeen;  // words of the progress lines it shows
  std::vector<std::string> arguments = {};
};

std::vector<SlowStep> slowSteps() {
  auto tree = [](const fs::path& folder, const fs::path&) {
    for (int n = 0; n < 30; ++n) {
      fs::create_directories(folder / "site" / ("f" + std::to_string(n)));
      writeFile(folder / "site" / ("f" + std::to_string(n)) / "a.txt", "x\n");
    }
  };
  auto bigFile = [](const fs::path& folder, const fs::path&) { writeFile(folder / "big.txt", pageOfLines(24 << 20)); };
  auto editedTree = [tree](const fs::path& folder, const fs::path& stateHome) {
    tree(folder, stateHome);
    VaskRun run =
        runVask(folder, typeFileType("txt") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit,
                {{"XDG_STATE_HOME=" + stateHome.string()}});
    EXPECT_EQ(run.status, 0) << run.output;
  };
  return {
      // Read a MiB at a time, a read taking a tenth of a second more.
      {"a large file being edited",
       bigFile,
       typeFileType("txt") + chooseReplace("line 7 of a page") + typeText("T") + kRunAndQuit + "\n",
       "pread:100",
       {"% of 24.0 MiB"}},
      // Every folder and file opened takes 50 ms more.
      {"the walk of a tree and the check before the first edit",
       tree,
       typeFileType("txt") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit + "\n",
       "openat:50",
       {"  found ", "  checked "}},
      // The undo of that run: every file it checks takes 50 ms more to open.
      {"the check of an undo", editedTree, "y\n", "openat:50", {"  checked "}, {"--undo"}},
  };
}

TEST(Progress, ALongStepAtATerminalShowsItsProgressAndLeavesTheScreenAsWithout) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and the fault shim");
  for (const SlowStep& step : slowSteps()) {
    SCOPED_TRACE(step.name);
    ScratchFolder atTerminal, toPipe, quick;
    for (const ScratchFolder* folder : {&atTerminal, &toPipe, &quick}) step.setUp(folder->path(), folder->stateHome());
    // The slow run to a pipe goes on meanwhile: both mostly wait.
    RunningVask pipedRun = startVask(
        toPipe.path(), {.environment = {"VASK_SLOW=" + step.slow, "XDG_STATE_HOME=" + toPipe.stateHome().string()},
                        .arguments = step.arguments,
                        .binary = VASK_FAULTY_BINARY});
    ASSERT_EQ(write(pipedRun.inputFd, step.input.data(), step.input.size()), static_cast<ssize_t>(step.input.size()));
    TerminalRun terminal =
        runSlowedAtTerminal(atTerminal.path(), atTerminal.stateHome(), step.input, step.slow, step.arguments);
    VaskRun piped = finishVask(pipedRun);
    VaskRun today =
        runVask(quick.path(), step.input,
                {.environment = {"XDG_STATE_HOME=" + quick.stateHome().string()}, .arguments = step.arguments});
    terminal.output = withFolderAsWord(withoutTerminalLines(terminal.output), atTerminal.path());
    piped.output = withFolderAsWord(piped.output, toPipe.path());
    today.output = withFolderAsWord(today.output, quick.path());
    ASSERT_EQ(terminal.status, 0) << terminal.output;
    ASSERT_EQ(piped.status, 0);

    for (const std::string& words : step.progressSeen)
      EXPECT_NE(terminal.output.find(words), std::string::npos) << words << " not shown:\n" << terminal.output;
    // A few times a second at most: each line is a CR or LF and words.
    std::size_t shown = occurrences(terminal.output, "  found ") + occurrences(terminal.output, "  checked ") +
                        occurrences(terminal.output, "% of ");
    EXPECT_LE(shown, static_cast<std::size_t>(terminal.seconds * 5) + 2) << terminal.output;

    EXPECT_EQ(withoutCounts(withoutProgress(terminal.output)), piped.output);
    EXPECT_EQ(withoutCounts(finalScreen(terminal.output)), finalScreen(piped.output));
    // A pipe sees the same bytes however long the steps take.
    EXPECT_EQ(piped.output, today.output);
    EXPECT_EQ(piped.output.find('\r'), std::string::npos);
    EXPECT_EQ(readTree(atTerminal.path()), readTree(toPipe.path()));
  }
}

// A terminal narrower than the progress line: the line is cut to fit, so
// that it never wraps, and each rewrite (a CR) lands on the line itself.
TEST(Progress, ALineInANarrowTerminalStaysWithinItsWidth) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and the fault shim");
  constexpr unsigned short kColumns = 12;  // "  checked 30 files" is wider
  const SlowStep step = slowSteps()[1];
  ScratchFolder atTerminal, toPipe;
  step.setUp(atTerminal.path(), atTerminal.stateHome());
  step.setUp(toPipe.path(), toPipe.stateHome());
  TerminalRun terminal =
      runSlowedAtTerminal(atTerminal.path(), atTerminal.stateHome(), step.input, step.slow, step.arguments, kColumns);
  VaskRun piped =
      runVask(toPipe.path(), step.input,
              {.environment = {"XDG_STATE_HOME=" + toPipe.stateHome().string()}, .arguments = step.arguments});
  ASSERT_EQ(terminal.status, 0) << terminal.output;
  EXPECT_NE(terminal.output.find("  checked"), std::string::npos) << terminal.output;
  EXPECT_EQ(withoutCounts(finalScreen(withoutTerminalLines(terminal.output), kColumns)),
            finalScreen(piped.output, kColumns));
}

TEST(Progress, StepsShorterThanASecondShowNothing) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  for (const SlowStep& step : slowSteps()) {
    SCOPED_TRACE(step.name);
    ScratchFolder atTerminal, toPipe;
    step.setUp(atTerminal.path(), atTerminal.stateHome());
    step.setUp(toPipe.path(), toPipe.stateHome());
    TerminalRun terminal =
        runSlowedAtTerminal(atTerminal.path(), atTerminal.stateHome(), step.input, "", step.arguments);
    VaskRun piped =
        runVask(toPipe.path(), step.input,
                {.environment = {"XDG_STATE_HOME=" + toPipe.stateHome().string()}, .arguments = step.arguments});
    EXPECT_EQ(terminal.status, 0);
    // A few tenths of a second where nothing else runs; a machine so busy that
    // the whole run lasted a second may have shown a line, rightly.
    if (terminal.seconds >= 1.0) {
      std::cout << "not checked, the run took " << terminal.seconds << " s here: " << step.name << "\n";
      continue;
    }
    EXPECT_EQ(withoutCounts(withFolderAsWord(withoutTerminalLines(terminal.output), atTerminal.path())),
              withFolderAsWord(piped.output, toPipe.path()));
  }
}

}  // namespace
}  // namespace vask::testing
