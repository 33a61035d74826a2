// What only the Windows build does: the search's own rules (hidden and system
// entries, case-insensitive names, no short-name matches), Unicode names, long
// paths and drive letters, and the key pause read from the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/reading.h"
#include "tests/support/scripts.h"
#include "tests/support/stopped_batch.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string A = kAppendMarker;

// Wine keeps a file's DOS attributes in this extended attribute.
bool markFile(const fs::path& file, const std::string& attributes) {
  return setxattr(file.c_str(), "user.DOSATTRIB", attributes.data(), attributes.size(), 0) == 0;
}

TEST(WindowsSearch, SkipsHiddenAndSystemFiles) {
  ScratchFolder folder;
  for (const char* name : {"plain.txt", "hidden.txt", "system.txt"}) writeFile(folder.path() / name, "x\n");
  if (!markFile(folder.path() / "hidden.txt", "0x2") || !markFile(folder.path() / "system.txt", "0x4"))
    GTEST_SKIP() << "this file system keeps no user extended attributes";

  VaskRun run = runVask(folder.path(), chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on plain.txt\nNow OK"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "plain.txt"), "x\n\nT\n" + A);
  EXPECT_EQ(readFile(folder.path() / "hidden.txt"), "x\n");
  EXPECT_EQ(readFile(folder.path() / "system.txt"), "x\n");
}

TEST(WindowsSearch, MatchesCaseInsensitivelyInByteOrder) {
  ScratchFolder folder;
  for (const char* name : {"b.TXT", "a.Txt", "C.txt", "d.txtx"}) writeFile(folder.path() / name, "x\n");
  VaskRun run = runVask(folder.path(), typeFileType("tXt") + chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on C.txt\nWorking on a.Txt\nWorking on b.TXT\nNow OK"), std::string::npos)
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "d.txtx"), "x\n");
}

TEST(WindowsSearch, TakesAnEntryOnlyWhenItsOwnNameMatches) {
  // The system also matches short 8.3 names: PAGE~1.HTM stands for page.html.
  ScratchFolder folder;
  writeFile(folder.path() / "page.html", "x\n");
  writeFile(folder.path() / "index.htm", "x\n");
  VaskRun run = runVask(folder.path(), typeFileType("htm") + chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on index.htm\nNow OK"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(folder.path() / "page.html"), "x\n");
  EXPECT_EQ(readFile(folder.path() / "index.htm"), "x\n\nT\n" + A);
}

// Below "**": folders marked hidden or system (and, as Wine marks them,
// folders starting with '.') are not entered, a link to a folder is not
// followed (Wine shows a Unix link as a reparse point), and names match
// whatever their case. Wine 8 cannot make a junction ("mklink /J" fails to
// open the new name), so a junction is not tried here; it is a reparse
// point like the link, and the walk skips every reparse point alike.
TEST(WindowsTree, SkipsHiddenSystemAndLinkedFoldersAndMatchesAnyCase) {
  ScratchFolder folder;
  const fs::path site = folder.path() / "site";
  for (const char* file : {"A.HTML", "sub/b.Html", "sub/x.txt", "hid/h.html", "sys/s.html", ".git/g.html"})
    writeFile(site / file, "x\n");
  writeFile(folder.path() / "out" / "o.html", "x\n");
  fs::create_directory_symlink("../../out", site / "sub" / "link");
  fs::create_directory_symlink("..", site / "sub" / "up");
  if (!markFile(site / "hid", "0x2") || !markFile(site / "sys", "0x4"))
    GTEST_SKIP() << "this file system keeps no user extended attributes";

  VaskRun run = runVask(folder.path(), typeFileType("hTmL") + typeDirectory("site\\**\\") + chooseMethod(2) +
                                           typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on site\\A.HTML\nWorking on site\\sub\\b.Html\nNow OK"), std::string::npos)
      << run.output;
  EXPECT_EQ(readFile(site / "A.HTML"), "x\n\nT\n" + A);
  EXPECT_EQ(readFile(site / "sub" / "b.Html"), "x\n\nT\n" + A);
  for (const char* file : {"sub/x.txt", "hid/h.html", "sys/s.html", ".git/g.html"})
    EXPECT_EQ(readFile(site / file), "x\n") << file;
  EXPECT_EQ(readFile(folder.path() / "out" / "o.html"), "x\n");
}

// A .gitignore's patterns match whatever the case, as git for Windows
// (core.ignorecase) matches them, and a .GITIGNORE is a .gitignore.
TEST(WindowsTree, GitignorePatternsMatchWhateverTheCase) {
  ScratchFolder folder;
  const fs::path site = folder.path() / "site";
  for (const char* file : {"keep.html", "Drop.HTML", "build/b.html", "Sub/c.html", "Sub/Gone.html"})
    writeFile(site / file, "x\n");
  writeFile(site / ".gitignore", "drop.html\nBUILD/\n");
  writeFile(site / "Sub" / ".GITIGNORE", "gone.HTML\n");
  VaskRun run = runVask(folder.path(), typeFileType("html") + typeDirectory("site\\**\\") + chooseMethod(2) +
                                           typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on site\\Sub\\c.html\nWorking on site\\keep.html\nNow OK"), std::string::npos)
      << run.output;
  for (const char* file : {"Drop.HTML", "build/b.html", "Sub/Gone.html"})
    EXPECT_EQ(readFile(site / file), "x\n") << file;
}

TEST(WindowsNames, UnicodeFoldersAndNamesAreEdited) {
  ScratchFolder folder;
  const std::string dir =
      "donn\xC3\xA9"
      "es";  // données
  const std::string names[] = {"caf\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xF0\x9F\x93\x84.txt"};
  for (const std::string& name : names) writeFile(folder.path() / dir / name, "x\n");
  VaskRun run = runVask(folder.path(), typeDirectory(dir + "\\") + chooseMethod(2) +
                                           typeText("\xC3\xBC"
                                                    "ber") +
                                           kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  for (const std::string& name : names) {
    EXPECT_NE(run.output.find("\nWorking on " + dir + "\\" + name), std::string::npos) << run.output;
    EXPECT_EQ(readFile(folder.path() / dir / name),
              "x\n\n\xC3\xBC"
              "ber\n" +
                  A);
  }
}

TEST(WindowsNames, PathsLongerThan260CharactersAndDriveLetters) {
  ScratchFolder folder;
  std::string deep;
  for (int level = 0; level < 6; ++level) deep += std::string(50, static_cast<char>('a' + level)) + "\\";
  fs::path unixDeep = folder.path();
  for (int level = 0; level < 6; ++level) unixDeep /= std::string(50, static_cast<char>('a' + level));
  writeFile(unixDeep / "f.txt", "x\n");
  ASSERT_GT(windowsPath(unixDeep / "f.txt").size(), 300u);

  // Relative, and then absolute with the drive letter.
  VaskRun run = runVask(folder.path(), typeDirectory(deep) + chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(readFile(unixDeep / "f.txt"), "T\nx\n\n" + kMarker);

  const std::string absolute = windowsPath(unixDeep) + "\\";
  run = runVask(folder.path(), typeDirectory(absolute) + chooseMethod(6) + typeText("D") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\nWorking on " + absolute + "f.txt\nNow OK"), std::string::npos) << run.output;
  EXPECT_EQ(readFile(unixDeep / "f.txt"), "D\n" + kMarker);
}

// Names that WSL, git, archives or a Linux share can make, made here from the
// Linux side: a plain Win32 path to them reaches another file (c0 for "c0.")
// or a device (AUX, COM1). Each is edited as the file it is, and its
// neighbours are left alone.
TEST(WindowsNames, NamesThatWin32WouldRewriteAreEditedAsListed) {
  struct Case {
    const char* name;
    std::string fileType;
    std::vector<std::string> names;
    std::vector<std::string> neighbours;
  };
  const Case cases[] = {
      {"a final dot or space", "", {"c0.", "c1 ."}, {"c0", "c1"}},
      {"device names", "html", {"aux.html", "con.html", "nul.html", "com1.html", "lpt1.html"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const std::string& name : c.names) writeFile(folder.path() / "d" / name, "x\n");
    for (const std::string& name : c.neighbours) writeFile(folder.path() / "d" / name, "n\n");
    VaskRun run = runVask(
        folder.path(), typeFileType(c.fileType) + typeDirectory("d\\") + chooseMethod(1) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& name : c.names) {
      EXPECT_NE(run.output.find("\nWorking on d\\" + name + "\n"), std::string::npos) << run.output;
      EXPECT_EQ(readFile(folder.path() / "d" / name), "T\nx\n\n" + kMarker) << name;
    }
    for (const std::string& name : c.neighbours) EXPECT_EQ(readFile(folder.path() / "d" / name), "n\n") << name;
  }
}

// The record names each file as every later look opens it: a found file or
// folder with a final dot keeps it (c0. is not c0), and a chain file named
// like a device (com1, with no file type) is a file, never the device. The
// undo of such runs puts back those very files and nothing else.
TEST(WindowsNames, AnUndoTakesBackTheFilesTheRunEditedByTheirExactNames) {
  struct Case {
    const char* name;
    std::string setup;
    std::map<std::string, std::string> before;
  };
  const Case cases[] = {
      {"a found file and a folder with a final dot",
       typeFileType("") + typeDirectory("d\\**\\") + chooseMethod(1) + typeText("T"),
       {{"d/c0.", "x\n"}, {"d/c0", "n\n"}, {"d/dot./c1.", "y\n"}, {"d/dot/c1", "m\n"}}},
      {"a chain named like a device, with no file type",
       typeFileType("") + chooseChain("com", "2") + typeText("T"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const auto& [name, content] : c.before) writeFile(folder.path() / name, content);
    VaskRun run = runVask(folder.path(), c.setup + kRunAndQuit);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(readTree(folder.path()), c.before) << "the run edited nothing";
    VaskRun undo = runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}});
    EXPECT_EQ(undo.status, 0) << undo.output;
    EXPECT_EQ(undo.output.find("has changed since"), std::string::npos) << undo.output;
    std::map<std::string, std::string> expected;
    for (const auto& [name, content] : c.before) {
      expected[name] = content;
      if (name.find('/') != std::string::npos) expected[name.substr(0, name.rfind('/') + 1)] = "";
    }
    EXPECT_EQ(readTree(folder.path()), expected);
  }
}

// Typed names that meet device names: the text file aux.txt, and the chain
// "com", whose second file is com1.txt.
TEST(WindowsNames, TypedNamesThatMeetDeviceNamesAreFiles) {
  ScratchFolder folder;
  writeFile(folder.path() / "aux.txt", "A");
  VaskRun run = runVask(folder.path(), textFromFile("aux.txt") + chooseChain("com", "2") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::string> expected = {{"aux.txt", "A"}};
  for (const char* name : {"com0.txt", "com1.txt", "com2.txt"}) expected[name] = "A\r\n" + kMarker;
  EXPECT_EQ(readTree(folder.path()), expected);
}

TEST(WindowsFiles, AReadOnlyFileStopsTheRunBeforeAnyEdit) {
  // Wine marks a file read-only when nobody may write it.
  ScratchFolder folder;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) writeFile(folder.path() / name, "x\n");
  fs::permissions(folder.path() / "b.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.output.ends_with(
      "(y/n)? \nCannot open b.txt for writing: Permission denied\nError open file. Program terminated."))
      << run.output;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(readFile(folder.path() / name), "x\n") << name;
}

TEST(WindowsFiles, AFileHeldOpenByAnotherProgramStopsTheRunBeforeAnyEdit) {
  ScratchFolder folder;
  for (const char* name : {"a.txt", "b.txt"}) writeFile(folder.path() / name, "x\n");
  int holderInput[2], holderOutput[2];
  ASSERT_EQ(pipe(holderInput), 0);
  ASSERT_EQ(pipe(holderOutput), 0);
  pid_t holder = fork();
  if (holder == 0) {
    setsid();  // as every program the tests start: away from their terminal
    dup2(holderInput[0], STDIN_FILENO);
    dup2(holderOutput[1], STDOUT_FILENO);
    close(holderInput[1]);
    close(holderOutput[0]);
    std::string held = windowsPath(folder.path() / "b.txt");
    execl(VASK_WINE, VASK_WINE, VASK_HOLDER, held.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(holderInput[0]);
  close(holderOutput[1]);
  std::string said;
  ASSERT_TRUE(readUntilArrived(holderOutput[0], said, [](const std::string& read) { return read.size() >= 4; }));
  ASSERT_EQ(said.substr(0, 4), "held");

  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  close(holderInput[1]);
  close(holderOutput[0]);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("(y/n)? \nCannot open b.txt for writing: "), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with("\nError open file. Program terminated.")) << run.output;
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(readFile(folder.path() / name), "x\n") << name;
}

// What a console shows, without its control sequences and spaces (the
// console may draw a space as a cursor move).
std::string shownText(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b') {
      ++i;
      if (i < screen.size() && screen[i] == '[') {
        while (i + 1 < screen.size() && !(screen[i + 1] >= '@' && screen[i + 1] <= '~')) ++i;
        ++i;
      } else if (i < screen.size() && screen[i] == ']') {
        while (i + 1 < screen.size() && screen[i] != '\x07') ++i;
      }
      continue;
    }
    if (static_cast<unsigned char>(screen[i]) > ' ') text += screen[i];
  }
  return text;
}

// vask.exe in a console: Wine makes a console of the pseudo-terminal that is
// its standard input and output (with standard input redirected, Wine's
// console would read nothing, so that case cannot be driven here).
struct ConsoleSession {
  int terminal = -1;
  pid_t pid = -1;
  std::string screen;
  std::size_t searchFrom = 0;

  explicit ConsoleSession(const fs::path& folder) {
    pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      // Keys as a Windows console gets them: Enter as CR, nothing echoed by
      // the terminal itself.
      termios raw{};
      tcgetattr(STDIN_FILENO, &raw);
      cfmakeraw(&raw);
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      if (chdir(folder.c_str()) != 0) _exit(127);
      // The terminal speaks UTF-8; Wine's console reads it by the locale.
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(VASK_WINE, VASK_WINE, VASK_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ConsoleSession() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(terminal);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the console until it shows text (spaces and control sequences left
  // out) after what was waited for before.
  bool waitFor(const std::string& text, std::chrono::milliseconds patience = kPatience) {
    auto shows = [&](const std::string& read) {
      const std::size_t at = shownText(read).find(text, searchFrom);
      if (at == std::string::npos) return false;
      searchFrom = at + text.size();
      return true;
    };
    return readUntilArrived(terminal, screen, shows, patience);
  }

  // Types each step's keys once the console shows what the step before
  // waits for, as a user does.
  struct Step {
    std::string keys;
    std::string shown;
  };
  bool typeInTurn(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      type(step.keys);
      if (!waitFor(step.shown)) {
        ADD_FAILURE() << "no " << step.shown << " after " << ::testing::PrintToString(step.keys) << ": "
                      << shownText(screen);
        return false;
      }
    }
    return true;
  }

  int status() {
    int waitStatus = 0;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (waitpid(pid, &waitStatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      // keeps reading, so the console never blocks on output
      waitFor("\x01", std::chrono::milliseconds(100));
    }
    pid = -1;
    return statusOf(waitStatus);
  }
};

// From the menu to the summary's question: the text typed as the one to
// insert at the beginning of each file, echoed as shown.
std::vector<ConsoleSession::Step> insertAtTheBeginning(const std::string& text, const std::string& echo) {
  return {{"3\r", "7.Createchainoffiles"},
          {"1\r", "5.Add/Changefiles"},
          {"4\r", "2.Changetext(usefile)"},
          {"1\r", "andthenENTER:"},
          {text + "\r", echo},
          {"\r", "5.Add/Changefiles"},
          {"5\r", "(y/n)?"}};
}

TEST(WindowsKeyPause, WaitsForOneUnechoedKeyAtTheConsole) {
  ScratchFolder folder;
  ConsoleSession console(folder.path());
  ASSERT_TRUE(console.waitFor("5.Add/Changefiles")) << shownText(console.screen);
  console.type("5\r");
  ASSERT_TRUE(console.waitFor("(y/n)?")) << shownText(console.screen);
  console.type("y\r");
  ASSERT_TRUE(console.waitFor("NowOKPressentertoexit")) << shownText(console.screen);
  const std::size_t pauseEnd = console.searchFrom;

  // A key typed before the pause reads the console is kept for it, unechoed:
  // nothing here depends on when the pause starts reading.
  EXPECT_FALSE(console.waitFor("MEROVask", kMoment)) << "did not wait for the key";
  console.type("k");
  ASSERT_TRUE(console.waitFor("MEROVask")) << "the key did not end the pause: " << shownText(console.screen);
  std::string shown = shownText(console.screen);
  std::string betweenPauseAndMenu = shown.substr(pauseEnd, console.searchFrom - 8 - pauseEnd);
  EXPECT_EQ(betweenPauseAndMenu, "") << "the key was echoed";
  console.type("~\r");
  EXPECT_EQ(console.status(), 0);
  EXPECT_NE(shownText(console.screen).find("Haveaniceday!"), std::string::npos) << shownText(console.screen);
}

TEST(WindowsConsole, TypedTextIsUtf8AndReachesEachFileInItsCharset) {
  // The console is read as UTF-16 and turned into UTF-8, whatever its code
  // page; a page that declares windows-1252 gets it in windows-1252.
  ScratchFolder folder;
  writeFile(folder.path() / "f.txt", "x\n");
  const std::string page = "<meta charset=\"windows-1252\">\n";
  writeFile(folder.path() / "p.txt", page);
  ConsoleSession console(folder.path());
  const std::string text =
      "\xC3\xBC"
      "ber \xE2\x82\xAC \xF0\x9F\x93\x84";  // über € and a page
  ASSERT_TRUE(console.waitFor("5.Add/Changefiles")) << shownText(console.screen);
  ASSERT_TRUE(console.typeInTurn(insertAtTheBeginning(text, "ber")));
  console.type("y\r");
  ASSERT_TRUE(console.waitFor("Pressentertoexit")) << shownText(console.screen);
  console.type("k");
  ASSERT_TRUE(console.waitFor("MEROVask")) << shownText(console.screen);
  console.type("~\r");
  EXPECT_EQ(console.status(), 0);
  EXPECT_EQ(readFile(folder.path() / "f.txt"), text + "\nx\n\n" + kMarker);
  EXPECT_EQ(readFile(folder.path() / "p.txt"),
            "\xFC"
            "ber \x80 &#128196;\n" +
                page + "\n" + kMarker);
}

// Each file open takes Wine about 2 ms, so the check of 1,500 files lasts
// long enough for its progress line, which the console rewrites with CR.
TEST(WindowsConsole, ALongCheckShowsHowManyFilesItHasChecked) {
  ScratchFolder folder;
  constexpr int kFiles = 1500;
  for (int n = 0; n < kFiles; ++n) writeFile(folder.path() / ("p" + std::to_string(n) + ".txt"), "x\n");
  ConsoleSession console(folder.path());
  ASSERT_TRUE(console.waitFor("5.Add/Changefiles")) << shownText(console.screen);
  ASSERT_TRUE(console.typeInTurn(insertAtTheBeginning("T", "T")));
  console.type("y\r");
  ASSERT_TRUE(console.waitFor("checked")) << shownText(console.screen);
  ASSERT_TRUE(console.waitFor("files")) << shownText(console.screen);
  ASSERT_TRUE(console.waitFor("Workingonp0.txt")) << shownText(console.screen);
  ASSERT_TRUE(console.waitFor("NowOKPressentertoexit", 2 * kPatience)) << shownText(console.screen);
  console.type("k");
  ASSERT_TRUE(console.waitFor("MEROVask")) << shownText(console.screen);
  console.type("~\r");
  EXPECT_EQ(console.status(), 0);
  for (int n : {0, kFiles - 1})
    EXPECT_EQ(readFile(folder.path() / ("p" + std::to_string(n) + ".txt")), "T\nx\n\n" + kMarker) << n;
}

TEST(WindowsConsole, CtrlCEndsWithTheSignalsStatus) {
  ScratchFolder folder;
  for (const char* where : {"menu", "key pause"}) {
    SCOPED_TRACE(where);
    ConsoleSession console(folder.path());
    ASSERT_TRUE(console.waitFor("5.Add/Changefiles")) << shownText(console.screen);
    if (std::string(where) == "key pause") {
      console.type("5\r");
      ASSERT_TRUE(console.waitFor("(y/n)?"));
      console.type("y\r");
      ASSERT_TRUE(console.waitFor("Pressentertoexit"));
    }
    // Wine turns SIGINT into the console's Ctrl-C event.
    kill(console.pid, SIGINT);
    EXPECT_EQ(console.status(), 130);
    EXPECT_TRUE(console.waitFor("Interrupted.Programterminated.")) << shownText(console.screen);
  }
}

// The Unix process of the vask.exe that the launcher started in folder (Wine
// starts it on its own, not as a child of the launcher's process).
pid_t vaskProcessIn(const fs::path& folder) {
  pid_t found = -1;
  waitUntil([&] {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code error;
      if (fs::read_symlink(entry.path() / "cwd", error) != folder) continue;
      std::string command = readFile(entry.path() / "cmdline");
      if (command.find("vask.exe") != std::string::npos && command.find("launch.exe") == std::string::npos) {
        found = static_cast<pid_t>(std::stoi(name));
        return true;
      }
    }
    return false;
  });
  return found;
}

// Whether process holds a file of folder open whose name starts with prefix.
bool holdsOpen(pid_t process, const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.parent_path() == folder && target.filename().string().starts_with(prefix)) return true;
  }
  return false;
}

TEST(WindowsStops, CtrlCInMidBatchLeavesEveryFileWhole) {
  ScratchFolder folder;
  const std::string page = pageOfLines(12 << 20);
  writeStoppedBatch(folder.path(), page);
  RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
  const std::string input = chooseMethod(1) + typeText("T") + "5\ny\n";
  writeInput(running, input);
  const std::string seen = readUntil(running, "Working on p2.txt");
  ASSERT_NE(seen.find("Working on p2.txt"), std::string::npos) << seen;
  // Wine turns SIGINT into the Ctrl-C event.
  pid_t vask = vaskProcessIn(folder.path());
  ASSERT_GT(vask, 0);
  kill(vask, SIGINT);
  VaskRun run = finishVask(running);
  run.output = seen + run.output;

  EXPECT_EQ(run.status, 130);
  EXPECT_TRUE(run.output.ends_with("Interrupted. Program terminated.")) << run.output.substr(run.output.size() - 200);
  EXPECT_EQ(run.output.find("Now OK"), std::string::npos);
  expectEveryFileWhole(folder.path(), page, "T\n" + page + "\n" + kMarker);
}

TEST(WindowsStops, CtrlCDuringTheCheckBeforeTheFirstEditEditsNothing) {
  // Each open costs Wine about 2 ms, so the check of this many files lasts
  // seconds, and the Ctrl-C sent half a second into it comes before any edit.
  ScratchFolder folder;
  const int kFiles = 4000;
  fs::create_directory(folder.path() / "tmp");
  for (int n = 0; n < kFiles; ++n) writeFile(folder.path() / ("f" + std::to_string(n) + ".txt"), "x\n");
  RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
  const std::string input = chooseMethod(2) + typeText("T") + "5\n";
  writeInput(running, input);
  const std::string seen = readUntil(running, "(y/n)? ");
  ASSERT_NE(seen.find("(y/n)? "), std::string::npos) << seen;
  pid_t vask = vaskProcessIn(folder.path());
  ASSERT_GT(vask, 0);
  writeInput(running, "y\n");
  // Once the check has opened its first files, long before it is done.
  ASSERT_TRUE(waitUntil([&] { return holdsOpen(vask, folder.path(), "f"); })) << "the check did not start";
  kill(vask, SIGINT);
  VaskRun run = finishVask(running);
  run.output = seen + run.output;

  EXPECT_EQ(run.status, 130);
  EXPECT_TRUE(run.output.ends_with("(y/n)? \nInterrupted. Program terminated.")) << run.output;
  int edited = 0;
  for (int n = 0; n < kFiles; ++n) edited += readFile(folder.path() / ("f" + std::to_string(n) + ".txt")) != "x\n";
  EXPECT_EQ(edited, 0);
  EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
}

// The scratch file may be the only complete copy of a file's new content
// after a kill: it must be neither hidden nor left to stay in memory only.
TEST(WindowsScratch, IsNeitherHiddenNorTemporary) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "tmp");
  writeFile(folder.path() / "f.txt", "x\n");
  RunningVask running = startVask(folder.path(), {{"TMPDIR=" + (folder.path() / "tmp").string()}});
  // "Replace files" keeps its text there; a line rule streams a large file
  // through the scratch file beside the record instead.
  const std::string input = chooseMethod(6) + typeText("T") + "5\ny\n";
  writeInput(running, input);
  const std::string seen = readUntil(running, "Press enter to exit");
  ASSERT_NE(seen.find("Press enter to exit"), std::string::npos) << seen;
  // Removed only when vask ends: here, back at the menu, it is still there.
  std::vector<fs::path> scratch;
  for (const auto& entry : fs::directory_iterator(folder.path() / "tmp")) scratch.push_back(entry.path());
  ASSERT_EQ(scratch.size(), 1u);
  EXPECT_TRUE(scratch[0].filename().string().starts_with(".vask-")) << scratch[0];
  char value[64] = {};
  ssize_t length = getxattr(scratch[0].c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  if (length >= 0) {
    unsigned long attributes = std::strtoul(value, nullptr, 16);
    EXPECT_EQ(attributes & 0x2, 0u) << "hidden: " << value;
    EXPECT_EQ(attributes & 0x100, 0u) << "temporary: " << value;
  }
  VaskRun run = finishVask(running);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
}

// vask < in.txt > out.txt typed in a console: the console is there, but
// shows nothing of the run, the key pause's prompt included, so it does not
// wait for a key there.
TEST(WindowsKeyPause, DoesNotWaitWhenInputAndOutputAreBothRedirectedFromAConsole) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "io");
  const fs::path input = folder.path() / "io" / "in.txt", output = folder.path() / "io" / "out.txt";
  writeFile(input, chooseMethod(1) + typeText("T") + kRunAndQuit);
  writeFile(folder.path() / "a.txt", "a\n");
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY), out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    execl(VASK_WINE, VASK_WINE, VASK_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The console is read meanwhile, so that it never blocks on output.
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  int waitStatus = 0;
  bool ended = false;
  while (!(ended = waitpid(pid, &waitStatus, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline) {
    pollfd watched{terminal, POLLIN, 0};
    char chunk[4096];
    if (poll(&watched, 1, 100) > 0 && read(terminal, chunk, sizeof chunk) <= 0) usleep(100000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(terminal);
  ASSERT_TRUE(ended) << "waited for a key at a console that shows nothing";
  EXPECT_EQ(WEXITSTATUS(waitStatus), 0);
  std::string shown = readFile(output);
  EXPECT_NE(shown.find("Now OK\r\nPress enter to exit"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Have a nice day!"), std::string::npos) << shown;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\na\n\n" + kMarker);
}

TEST(WindowsKeyPause, DoesNotWaitWithoutAConsole) {
  // runVask gives vask no terminal at all, so Wine gives it no console.
  ScratchFolder folder;
  VaskRun run =
      runVask(folder.path(), "5\ny\n~", {.environment = {}, .killAfterSeconds = static_cast<int>(kPatience.count())});
  EXPECT_EQ(run.status, 0) << "137: it waited for a key";
  EXPECT_NE(run.output.find("\nNow OK\nPress enter to exit"), std::string::npos);
}

}  // namespace
}  // namespace vask::testing
