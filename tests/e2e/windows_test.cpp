// What only the Windows build does with files (the console's part is in
// windows_console_test.cpp): the search's rules, Unicode, long and rewritten
// names, drive letters, a read-only or held file or record, the scratch file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/reading.h"
#include "tests/support/scripts.h"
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

// A file held open by hold.exe, sharing it with nobody, for the life of the
// object.
class HeldByAnotherProgram {
 public:
  explicit HeldByAnotherProgram(const fs::path& path) {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return;
    holder_ = fork();
    if (holder_ == 0) {
      setsid();  // as every program the tests start: away from their terminal
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      close(input[1]);
      close(output[0]);
      std::string held = windowsPath(path);
      execl(VASK_WINE, VASK_WINE, VASK_HOLDER, held.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
    std::string said;
    held_ = readUntilArrived(output_, said, [](const std::string& read) { return read.size() >= 4; }) &&
            said.substr(0, 4) == "held";
  }
  ~HeldByAnotherProgram() {
    close(input_);
    close(output_);
    if (holder_ > 0) waitpid(holder_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t holder_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool held_ = false;
};

TEST(WindowsFiles, AFileHeldOpenByAnotherProgramStopsTheRunBeforeAnyEdit) {
  ScratchFolder folder;
  for (const char* name : {"a.txt", "b.txt"}) writeFile(folder.path() / name, "x\n");
  VaskRun run;
  {
    HeldByAnotherProgram held(folder.path() / "b.txt");
    ASSERT_TRUE(held.held());
    run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit);
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("(y/n)? \nCannot open b.txt for writing: "), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with("\nError open file. Program terminated.")) << run.output;
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(readFile(folder.path() / name), "x\n") << name;
}

// The newest record held open by another program (a backup, a sync client)
// is named and kept, and the run before it is not taken back; with the
// record free again, the undo takes it back.
TEST(WindowsUndo, ANewestRecordHeldByAnotherProgramIsNamedAndKept) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "x\n");
  const std::string run = chooseMethod(1) + typeText("T") + kRunAndQuit;
  ASSERT_EQ(runVask(folder.path(), run).status, 0);
  ASSERT_EQ(runVask(folder.path(), run).status, 0);
  std::vector<fs::path> records = recordsIn(folder.stateHome());
  ASSERT_EQ(records.size(), 2u);
  const std::string twice = readFile(folder.path() / "a.txt");
  {
    HeldByAnotherProgram held(records[1]);
    ASSERT_TRUE(held.held());
    for (const char* action : {"--undo", "--show"}) {
      SCOPED_TRACE(action);
      VaskOptions options;
      options.arguments = {action};
      VaskRun refused = runVask(folder.path(), "y\n", options);
      EXPECT_EQ(refused.status, 2) << refused.output;
      EXPECT_NE(refused.output.find("Cannot read the record " + records[1].filename().string() + ": "),
                std::string::npos)
          << refused.output;
      EXPECT_EQ(readFile(folder.path() / "a.txt"), twice);
    }
  }
  VaskOptions options;
  options.arguments = {"--undo"};
  EXPECT_EQ(runVask(folder.path(), "y\n", options).status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\nx\n\n" + kMarker);
}

// %LOCALAPPDATA% on a drive that is not there holds records out of reach:
// said, status 2, never "Nothing to undo.".
TEST(WindowsUndo, AStateFolderOnADriveThatIsNotThereIsSaid) {
  ScratchFolder folder;
  VaskOptions options;
  options.arguments = {"--undo"};
  options.environment = {"LOCALAPPDATA=Q:\\vask-state"};
  VaskRun run = runVask(folder.path(), "", options);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("Cannot read the records in Q:\\vask-state\\vask: "), std::string::npos) << run.output;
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

}  // namespace
}  // namespace vask::testing
