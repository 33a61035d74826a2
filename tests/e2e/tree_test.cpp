// A folder typed as "pages/**/": every folder below it is walked, in an
// order the user can predict, without leaving the tree, entering a folder
// twice or editing a file twice; a folder that cannot be read, and the
// chain, stop before anything is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace fs = std::filesystem;
namespace {

const std::string M = kMarker;

// The "Working on" paths of a run, in order.
std::vector<std::string> announced(const std::string& output) {
  std::vector<std::string> paths;
  const std::string intro = "\nWorking on ";
  for (std::size_t at = output.find(intro); at != std::string::npos; at = output.find(intro, at + 1)) {
    std::size_t start = at + intro.size();
    paths.push_back(output.substr(start, output.find('\n', start) - start));
  }
  return paths;
}

TEST(Tree, VisitsEveryFolderBelowInTheByteOrderOfThePaths) {
  struct Case {
    const char* name;
    std::string typed;               // the directory typed in menu 2
    std::vector<std::string> files;  // below the test folder, each holding "old\n"
    std::vector<std::string> shown;  // the "Working on" paths, in order
    bool posixOnly = false;          // Windows names cannot hold '*'
  };
  const Case cases[] = {
      {"three depths",
       "pages/**/",
       {"pages/a.html", "pages/blog/b.html", "pages/blog/2024/c.html", "outside.html"},
       {"pages/a.html", "pages/blog/2024/c.html", "pages/blog/b.html"}},
      // '-' < '.' < '/' in bytes: a folder's files are not all together.
      {"'/' sorts as a byte between names",
       "**/",
       {"a.html", "a-b.html", "a/z.html", "a/b/y.html", "B.html", "ab/x.html"},
       {"B.html", "a-b.html", "a.html", "a/b/y.html", "a/z.html", "ab/x.html"}},
      {"a prefix after **",
       "pages/**/ab",
       {"pages/ab.html", "pages/x.html", "pages/ab/x.html", "pages/x/abc.html"},
       {"pages/ab.html", "pages/x/abc.html"}},
      {"shown with the separator typed before **", "pages\\**/", {"pages/a/b/c.html"}, {"pages\\a\\b\\c.html"}},
      {"a hidden folder is not entered", "**/", {".git/a.html", "s/.cache/b.html", "s/c.html"}, {"s/c.html"}},
      {"** inside a name is a name", "a**b/", {"a**b/x.html", "a**b/d/y.html"}, {"a**b/x.html"}, true},
  };
  for (const Case& c : cases) {
    if (kUnderWine && c.posixOnly) continue;
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    for (const std::string& file : c.files) writeFile(folder.path() / file, "old\n");
    VaskRun run = runVask(
        folder.path(), typeFileType("html") + typeDirectory(c.typed) + chooseMethod(1) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(announced(run.output), c.shown) << run.output;
    for (const std::string& file : c.files) {
      std::string shownForm = file;
      if (c.typed.starts_with("pages\\"))
        for (char& ch : shownForm) ch = ch == '/' ? '\\' : ch;
      bool edited = std::find(c.shown.begin(), c.shown.end(), shownForm) != c.shown.end();
      EXPECT_EQ(readFile(folder.path() / file), edited ? "T\nold\n\n" + M : "old\n") << file;
    }
  }
}

// A link to a folder is not followed: it cannot lead the run out of the
// tree, nor round in a loop. A link to a file in the tree follows the rules
// of a plain folder.
TEST(Tree, FolderLinksAreNotFollowed) {
  VASK_SKIP_UNDER_WINE("symbolic links made by the POSIX side");
  ScratchFolder folder;
  writeFile(folder.path() / "outside" / "o.html", "o\n");
  writeFile(folder.path() / "site" / "a.html", "a\n");
  writeFile(folder.path() / "site" / "sub" / "b.html", "b\n");
  fs::create_directory_symlink("../../outside", folder.path() / "site" / "sub" / "out");
  fs::create_directory_symlink("..", folder.path() / "site" / "sub" / "up");  // a loop
  fs::create_directory_symlink("loop2", folder.path() / "site" / "loop1");    // links to each other
  fs::create_directory_symlink("loop1", folder.path() / "site" / "loop2");
  fs::create_symlink("../a.html", folder.path() / "site" / "sub" / "link.html");  // the same file again
  VaskRun run = runVask(
      folder.path(), typeFileType("html") + typeDirectory("site/**/") + chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(announced(run.output),
            (std::vector<std::string>{"site/a.html", "site/sub/b.html",
                                      "site/sub/link.html (the same file as site/a.html, already edited)"}))
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "outside" / "o.html"), "o\n");
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html"), "a\n\nT\n" + kAppendMarker);
}

// Hard links are told apart by the file index on Windows, by the inode on POSIX.
TEST(Tree, OneFileUnderTwoPathsIsEditedOnce) {
  ScratchFolder folder;
  writeFile(folder.path() / "x" / "a.html", "a\n");
  fs::create_directories(folder.path() / "y");
  fs::create_hard_link(folder.path() / "x" / "a.html", folder.path() / "y" / "a.html");
  VaskRun run = runVask(folder.path(),
                        typeFileType("html") + typeDirectory("**/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(announced(run.output),
            (std::vector<std::string>{"x/a.html", "y/a.html (the same file as x/a.html, already edited)"}));
  EXPECT_EQ(readFile(folder.path() / "y" / "a.html"), "T\na\n\n" + M);
}

// Today's rule for the typed folder holds for every folder below it: the
// run stops before any edit, naming the folder.
TEST(Tree, AFolderBelowThatCannotBeReadStopsBeforeAnyEdit) {
  VASK_SKIP_UNDER_WINE("file modes and another user");
  ScratchFolder folder;
  writeFile(folder.path() / "site" / "a.html", "a\n");
  writeFile(folder.path() / "site" / "m" / "shut" / "b.html", "b\n");
  writeFile(folder.path() / "site" / "z.html", "z\n");
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  chmod(folder.path().c_str(), 0777);
  chmod((folder.path() / "site" / "m" / "shut").c_str(), 0300);  // may be entered, not listed
  VaskOptions options;
  if (geteuid() == 0) options.userId = 65534;
  VaskRun run = runVask(
      folder.path(), typeFileType("html") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit,
      options);
  chmod((folder.path() / "site" / "m" / "shut").c_str(), 0700);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(
      run.output.ends_with("\nCannot read folder site/m/shut/: Permission denied\nError read file. Program terminated"))
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html"), "a\n");
  EXPECT_EQ(readFile(folder.path() / "site" / "z.html"), "z\n");
}

// The check before the first edit covers the whole tree.
TEST(Tree, AFileDeepDownThatCannotBeWrittenStopsBeforeAnyEdit) {
  VASK_SKIP_UNDER_WINE("file modes and another user");
  ScratchFolder folder;
  writeFile(folder.path() / "a.html", "a\n");
  writeFile(folder.path() / "d" / "e" / "f.html", "f\n");
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  chmod(folder.path().c_str(), 0777);
  chmod((folder.path() / "d" / "e" / "f.html").c_str(), 0444);
  VaskOptions options;
  if (geteuid() == 0) options.userId = 65534;
  VaskRun run =
      runVask(folder.path(),
              typeFileType("html") + typeDirectory("**/") + chooseMethod(1) + typeText("T") + kRunAndQuit, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(
      run.output.ends_with("\nCannot open d/e/f.html for writing: Permission denied\n"
                           "Error open file. Program terminated."))
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.html"), "a\n");
}

// The chain's files are made in one folder: a tree is refused before a file
// is created.
TEST(Tree, TheChainRefusesATree) {
  for (const char* typed : {"**/", "pages/**/"}) {
    SCOPED_TRACE(typed);
    ScratchFolder folder;
    fs::create_directories(folder.path() / "pages");
    VaskRun run = runVask(folder.path(), typeFileType("html") + typeDirectory(typed) + chooseChain("c", "3") +
                                             typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("(y/n)? \nThe chain makes its files in one folder, not in every folder below " +
                                     std::string(typed) + "\nError open file. Program terminated."))
        << run.output;
    EXPECT_EQ(readTree(folder.path()), (std::map<std::string, std::string>{{"pages/", ""}}));
  }
}

// No fixed-size buffer on the way: a file more than 300 characters below
// the typed folder (beyond Windows' classic limit of 260) is edited.
TEST(Tree, PathsLongerThan300CharactersAreWalked) {
  ScratchFolder folder;
  fs::path deep = folder.path() / "site";
  std::string shown = "site/";
  for (int level = 0; level < 8; ++level) {
    std::string name(40, static_cast<char>('a' + level));
    deep /= name;
    shown += name + "/";
  }
  writeFile(deep / "page.html", "old\n");
  ASSERT_GT(shown.size(), 300u);
  VaskRun run = runVask(
      folder.path(), typeFileType("html") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(announced(run.output), std::vector<std::string>{shown + "page.html"});
  EXPECT_EQ(readFile(deep / "page.html"), "T\nold\n\n" + M);
}

}  // namespace
}  // namespace vask::testing
