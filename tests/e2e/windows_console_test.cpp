// What only the Windows build does at a console: the key pause, with and
// without one, UTF-8 typed in it, the progress of a long check drawn in it,
// and Ctrl-C, which Wine turns into the console's event, at the menu, in the
// key pause, during the check and in mid-batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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

}  // namespace
}  // namespace vask::testing
