// Setups a demanding user (or an attacker) arranges: names holding '\', one
// file under two names, symbolic links planted by other users, entries that
// cannot be looked at, closed standard descriptors. None may send an edit to
// another file, edit a file twice, or hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace fs = std::filesystem;
namespace {

const std::string M = kMarker;
const std::string A = kAppendMarker;

// Leaves a folder that another user can use: vask may run as that user.
void openUp(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_symlink()) chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  chmod(folder.c_str(), 0777);
}

TEST(Names, AreUsedExactlyAsListed) {
  VASK_SKIP_UNDER_WINE("names holding a backslash, which Windows names cannot");
  struct Case {
    const char* name;
    std::string folderTyped;
    std::vector<std::string> files;  // below the test folder, each holding "old\n"
    std::string announced;
    std::string edited;
  };
  const Case cases[] = {
      {"a name with '\\' next to a subfolder of that name",
       "b/",
       {"b/sub\\x.txt", "b/sub/x.txt"},
       "b/sub\\x.txt",
       "b/sub\\x.txt"},
      {"a name with '\\' and no such path; the folder typed with '\\'",
       "b\\",
       {"b/a\\b.txt"},
       "b\\a\\b.txt",
       "b/a\\b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const std::string& file : c.files) writeFile(folder.path() / file, "old\n");
    VaskRun run = runVask(folder.path(), typeDirectory(c.folderTyped) + chooseMethod(6) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nWorking on " + c.announced + "\nNow OK"), std::string::npos) << run.output;
    for (const std::string& file : c.files)
      EXPECT_EQ(readFile(folder.path() / file), file == c.edited ? "T\n" + M : "old\n") << file;
  }
}

TEST(SameFile, IsEditedOncePerRun) {
  struct Case {
    const char* name;
    std::string first, second;  // the second name is made a link to the first
    bool hardLink;
  };
  const Case cases[] = {
      {"a link sorted after its target", "home.html", "index.html", false},
      {"a link sorted before its target", "zz.html", "aa.html", false},
      {"two hard links", "a.html", "b.html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / c.first, "page\n");
    writeFile(folder.path() / "other.html", "other\n");
    if (c.hardLink)
      fs::create_hard_link(folder.path() / c.first, folder.path() / c.second);
    else
      fs::create_symlink(c.first, folder.path() / c.second);
    VaskRun run = runVask(folder.path(), typeFileType("html") + chooseMethod(2) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0);
    const std::string& earlier = std::min(c.first, c.second);
    const std::string& later = std::max(c.first, c.second);
    EXPECT_NE(run.output.find("\nWorking on " + later + " (the same file as " + earlier + ", already edited)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(folder.path() / c.first), "page\n\nT\n" + A);
    EXPECT_EQ(readFile(folder.path() / "other.html"), "other\n\nT\n" + A);
  }
}

// A link is followed only when it belongs to the user running vask or to the
// owner of the file it points to; any other link is skipped with a word, and
// the run goes on.
TEST(Links, PlantedByAnotherUserAreNotFollowed) {
  VASK_SKIP_UNDER_WINE("symbolic links owned by another user");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links other owners";
  constexpr unsigned kRoot = 0, kUser = 65534, kOther = 65533;
  struct Case {
    const char* name;
    unsigned runner, linkOwner, targetOwner;
    bool followed;
  };
  const Case cases[] = {
      {"your own link to another user's file", kRoot, kRoot, kUser, true},
      {"another user's link to that user's own file", kRoot, kUser, kUser, true},
      {"another user's link to your file", kRoot, kUser, kRoot, false},
      {"unprivileged: another user's link to your file", kUser, kOther, kUser, false},
      {"unprivileged: your link to a shared file of another user", kUser, kUser, kOther, true},
  };
  const std::string skipped = ": it is a symbolic link owned by neither you nor the owner of the file it points to";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "outside" / "target.conf", "target\n");
    writeFile(folder.path() / "site" / "a.txt", "a\n");
    writeFile(folder.path() / "site" / "c.txt", "c\n");
    fs::create_symlink("../outside/target.conf", folder.path() / "site" / "b.txt");
    openUp(folder.path());
    ASSERT_EQ(chown((folder.path() / "outside" / "target.conf").c_str(), c.targetOwner, c.targetOwner), 0);
    ASSERT_EQ(lchown((folder.path() / "site" / "b.txt").c_str(), c.linkOwner, c.linkOwner), 0);
    VaskOptions options;
    if (c.runner != kRoot) options.userId = static_cast<int>(c.runner);
    VaskRun run =
        runVask(folder.path(), typeDirectory("site/") + chooseMethod(2) + typeText("T") + kRunAndQuit, options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder.path() / "outside" / "target.conf"), c.followed ? "target\n\nT\n" + A : "target\n");
    EXPECT_EQ(run.output.find("site/b.txt" + skipped) != std::string::npos, !c.followed) << run.output;
    EXPECT_NE(run.output.find(c.followed ? "\nWorking on site/b.txt\nWorking on site/c.txt\nNow OK"
                                         : "\nWorking on site/a.txt\nSkipped site/b.txt" + skipped +
                                               "\nWorking on site/c.txt\nNow OK"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "site" / "a.txt"), "a\n\nT\n" + A);
    EXPECT_EQ(readFile(folder.path() / "site" / "c.txt"), "c\n\nT\n" + A);
  }
}

// The same rule for a chain file whose name is already taken by a link.
TEST(Links, PlantedWhereAChainFileGoesAreNotFollowed) {
  VASK_SKIP_UNDER_WINE("symbolic links owned by another user");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links other owners";
  for (bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "another user's link to your file" : "your own link");
    ScratchFolder folder;
    writeFile(folder.path() / "outside" / "target.conf", "target\n");
    fs::create_directory(folder.path() / "site");
    fs::create_symlink("../outside/target.conf", folder.path() / "site" / "c1.txt");
    if (planted) lchown((folder.path() / "site" / "c1.txt").c_str(), 65534, 65534);
    VaskRun run = runVask(folder.path(), typeDirectory("site/") + chooseChain("c", "2") + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder.path() / "outside" / "target.conf"), planted ? "target\n" : "T\r\n" + M);
    EXPECT_EQ(run.output.find("\rSkipped site/c1.txt: it is a symbolic link owned by neither you nor the owner of "
                              "the file it points to\n") != std::string::npos,
              planted)
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "site" / "c0.txt"), "T\r\n" + M);
    EXPECT_EQ(readFile(folder.path() / "site" / "c2.txt"), "T\r\n" + M);
  }
}

// Only a link that leads nowhere, round in a loop, or to what is no regular
// file is left out without a word; not being allowed to look is a failure.
TEST(Links, ThatCannotBeFollowed) {
  VASK_SKIP_UNDER_WINE("symbolic link loops and dangling links");
  struct Case {
    const char* name;
    std::string target;
    bool unprivileged;
    int status;
    std::string ending;
  };
  const Case cases[] = {
      {"dangling", "nowhere", false, 0, "\nWorking on a.txt\nNow OK"},
      {"a loop", "x.txt", false, 0, "\nWorking on a.txt\nNow OK"},
      {"a folder", "sub", false, 0, "\nWorking on a.txt\nNow OK"},
      {"behind a folder you may not enter", "shut/t.txt", true, 2,
       "(y/n)? \nCannot find out what x.txt is: Permission denied\nError open file. Program terminated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "shut" / "t.txt", "t\n");
    fs::create_directory(folder.path() / "sub");
    fs::create_symlink(c.target, folder.path() / "x.txt");
    openUp(folder.path());
    chmod((folder.path() / "shut").c_str(), 0700);
    VaskOptions options;
    if (c.unprivileged) {
      if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
      options.userId = 65534;
      lchown((folder.path() / "x.txt").c_str(), 65534, 65534);
    }
    VaskRun run = runVask(folder.path(), chooseMethod(2) + typeText("T") + kRunAndQuit, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), c.status == 0 ? "a\n\nT\n" + A : "a\n");
    EXPECT_EQ(readFile(folder.path() / "shut" / "t.txt"), "t\n");
  }
}

// A NUL typed in a name (Ctrl-@ or Ctrl-Space at a terminal, shown as
// nothing) would end the name where the system reads it, so that a shorter
// name than the one typed is used: every name is refused with any control
// character but a tab, and the old value kept.
TEST(TypedNames, HoldingAControlCharacterAreRefused) {
  const std::string refused = "Refused: a name cannot hold a control character";
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string setup;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;  // the same files, afterwards
    bool refuses;
  };
  const Case cases[] = {
      {"a chain name cut short would write over the file \"report\"",
       chooseChain("report" + nul, "3") + typeText("T"),
       {{"report", "keep\n"}},
       {{"report", "keep\n"}, {"0.txt", "T\r\n" + M}, {"3.txt", "T\r\n" + M}},
       true},
      {"a folder cut short would edit sub/",
       typeDirectory("sub" + nul + "zzz/") + chooseMethod(1) + typeText("T"),
       {{"sub/a.txt", "a\n"}, {"b.txt", "b\n"}},
       {{"sub/a.txt", "a\n"}, {"b.txt", "T\nb\n\n" + M}},
       true},
      {"a file type with another control character",
       typeFileType("htm\x01") + chooseMethod(1) + typeText("T"),
       {{"a.htm", "a\n"}, {"b.txt", "b\n"}},
       {{"a.htm", "a\n"}, {"b.txt", "T\nb\n\n" + M}},
       true},
      {"a file to read the text from, cut short would read t.dat",
       typeText("T") + textFromFile("t.dat" + nul + "junk") + chooseMethod(1),
       {{"t.dat", "from the file"}, {"b.txt", "b\n"}},
       {{"b.txt", "T\nb\n\n" + M}},
       true},
      // The line to replace stays empty, which the final empty line equals.
      {"a file to read the line to replace from",
       typeText("T") + chooseReplaceFromFile("t.dat" + nul),
       {{"t.dat", "b\n"}, {"b.txt", "b\n"}},
       {{"b.txt", "b\nT\n" + M}},
       true},
      {"a tab is no control character here",
       typeDirectory("tab\tdir/") + chooseMethod(1) + typeText("T"),
       {{"tab\tdir/a.txt", "a\n"}},
       {{"tab\tdir/a.txt", "T\na\n\n" + M}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows names cannot hold a tab.
    if (kUnderWine && !c.refuses) continue;
    ScratchFolder folder;
    for (const auto& [name, content] : c.before) writeFile(folder.path() / name, content);
    VaskRun run = runVask(folder.path(), c.setup + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(refused) != std::string::npos, c.refuses) << run.output;
    for (const auto& [name, content] : c.after) EXPECT_EQ(readFile(folder.path() / name), content) << name;
  }
}

TEST(StandardDescriptors, ClosedOnesAreNotTakenForInput) {
  VASK_SKIP_UNDER_WINE("descriptors that a new file can take");
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"input", {0}},
      {"input and output", {0, 1}},
      {"all three", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    VaskOptions options;
    options.closedDescriptors = c.closed;
    options.killAfterSeconds = static_cast<int>(kPatience.count());
    VaskRun run = runVask(folder.path(), "", options);
    EXPECT_EQ(run.status, 0) << "137: it hung";
    if (c.closed.size() == 1) {
      EXPECT_TRUE(run.output.ends_with("5. Add/Change files\n\nEnd of input. Program terminated.")) << run.output;
    }
  }
}

}  // namespace
}  // namespace vask::testing
