// At a terminal the summary gives the run as a command; that command, run
// by a shell in a copy of the same folder, does the same run. And a run
// alone waits for no key at a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/terminal_run.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

void writeSite(const fs::path& root) {
  writeFile(root / "site" / "a.html", "<p>it's \"old\"</p>\nb\n");
  writeFile(root / "site" / "blog" / "c.html", "$HOME `x`\n<p>it's \"old\"</p>\n");
}

TEST(CommandForm, TheRunAsACommandDoesTheSameRunWhenAShellRunsIt) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal and a POSIX shell");
  // Values a shell would read otherwise: quotes, $, `, spaces, a backslash.
  const std::string fragment = "<p>it's \"old\"</p>";
  const std::string text = "<p>new & $HOME `date` \\ 'x'</p>";
  ScratchFolder menus;
  writeSite(menus.path());
  const std::string shown = runAtTerminal(menus.path(), typeFileType("html") + typeDirectory("site/**/") +
                                                            chooseReplace(fragment) + typeText(text) + "5\ny\n~")
                                .output;
  const std::string prefix = "As a command: ";
  const std::size_t at = shown.find(prefix);
  ASSERT_NE(at, std::string::npos) << shown;
  std::string command = shown.substr(at + prefix.size(), shown.find('\n', at) - at - prefix.size());
  EXPECT_NE(readFile(menus.path() / "site" / "a.html").find(text), std::string::npos) << shown;

  ScratchFolder shell;
  writeSite(shell.path());
  ASSERT_TRUE(command.starts_with("vask ")) << command;
  writeFile(shell.path() / "run.sh", "cd '" + shell.path().string() + "' && XDG_STATE_HOME='" +
                                         shell.stateHome().string() + "' '" VASK_BINARY "'" + command.substr(4) +
                                         " </dev/null >output 2>&1\n");
  const std::string run = "setsid -w sh '" + (shell.path() / "run.sh").string() + "'";
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 0) << command << "\n" << readFile(shell.path() / "output");
  EXPECT_EQ(readTree(shell.path() / "site"), readTree(menus.path() / "site")) << command;
}

TEST(CommandForm, ARunAloneAtATerminalWaitsForNoKey) {
  VASK_SKIP_UNDER_WINE("a pseudo-terminal");
  ScratchFolder folder;
  writeSite(folder.path());
  TerminalRun run = runAtTerminal(
      folder.path(), "",
      {.arguments = {"--batch", "--yes", "--type", "html", "--folder", "site/", "--method", "begin", "--text", "T"},
       .pressKeys = false});
  EXPECT_TRUE(run.ended) << run.output;
  EXPECT_NE(run.output.find("Now OK"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Press enter"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("As a command"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html").substr(0, 2), "T\n");
}

}  // namespace
}  // namespace vask::testing
