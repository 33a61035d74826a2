// A tree ("site/**/") leaves out what its .gitignore files leave out, as git
// does: the files a run edits are the untracked files git would add
// (git ls-files --others --exclude-standard on the same tree), less the
// hidden ones vask never takes. A .gitignore that cannot be read stops the
// run before any edit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace fs = std::filesystem;
namespace {

// Every file of a tree starts with this content, and a file counts as edited exactly when it no
// longer holds it.
const std::string kOld = "old\n";

// One tree to build below site/: the .gitignore files to write, the .txt files to create and the
// subset of those a run must edit. The same edited set is checked against git's listing and
// against what vask changed.
struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> ignoreFiles;  // below site/: path, content
  std::vector<std::string> files;                                // below site/, each holding "old\n"
  std::set<std::string> edited;                                  // of those
};

// In the first case "/top.txt" is anchored to site/, so x/top.txt stays; "name.txt" has no slash
// and matches at any depth, so both name.txt and x/y/name.txt are left out; "d/deep.txt" has a
// slash inside, so it is anchored too and x/d/deep.txt stays.
std::vector<TreeCase> treeCases() {
  return {
      {"anchored, and at any depth",
       {{".gitignore", "/top.txt\nname.txt\nd/deep.txt\n"}},
       {"top.txt", "x/top.txt", "name.txt", "x/y/name.txt", "d/deep.txt", "x/d/deep.txt", "other.txt"},
       {"x/top.txt", "x/d/deep.txt", "other.txt"}},
      {"folders only",
       {{".gitignore", "build/\nlog.txt/\n"}},
       {"build/a.txt", "x/build/b.txt", "log.txt", "y/log.txt/c.txt", "buildfile.txt"},
       {"log.txt", "buildfile.txt"}},
      {"taken back, but not from inside a folder left out",
       {{".gitignore", "*.txt\n!keep*.txt\nout/\n!out/keep.txt\n"}},
       {"a.txt", "keep1.txt", "sub/keep2.txt", "sub/b.txt", "out/keep.txt"},
       {"keep1.txt", "sub/keep2.txt"}},
      {"a deeper .gitignore overrides, relative to its own folder",
       {{".gitignore", "*.txt\n"}, {"sub/.gitignore", "!*.txt\nsecret.txt\n/here.txt\n"}},
       {"a.txt", "sub/b.txt", "sub/secret.txt", "sub/deeper/c.txt", "sub/deeper/secret.txt", "sub/here.txt",
        "sub/deeper/here.txt", "other/d.txt"},
       {"sub/b.txt", "sub/deeper/c.txt", "sub/deeper/here.txt"}},
      {"** leading, trailing and in the middle",
       {{".gitignore", "**/logs/\na/**/z.txt\nb/**\n!b/keep.txt\nc**d.txt\n"}},
       {"logs/1.txt", "x/logs/2.txt", "a/z.txt", "a/m/n/z.txt", "a/zz.txt", "b/x.txt", "b/keep.txt", "b/c/y.txt",
        "e.txt", "cxd.txt", "c/d.txt"},
       {"a/zz.txt", "b/keep.txt", "e.txt", "c/d.txt"}},
      {"escapes, comments, trailing spaces and CR LF",
       {{".gitignore", "\\#hash.txt\r\n\\!bang.txt\r\n# comment.txt\r\nspace.txt   \r\nkeep\\ .txt\r\n\r\n"}},
       {"#hash.txt", "!bang.txt", "# comment.txt", "space.txt", "keep .txt", "keep.txt"},
       {"# comment.txt", "keep.txt"}},
      {"sets and ?",
       {{".gitignore", "[ab].txt\nfile?.txt\n[!x]y.txt\n[[:digit:]]*.txt\n"}},
       {"a.txt", "c.txt", "file1.txt", "file10.txt", "zy.txt", "xy.txt", "7up.txt"},
       {"c.txt", "file10.txt", "xy.txt"}},
  };
}

// Compares each listed file with kOld, so the result holds only names from the case's own list.
std::set<std::string> editedBelow(const fs::path& site, const std::vector<std::string>& files) {
  std::set<std::string> edited;
  for (const std::string& file : files)
    if (readFile(site / file) != kOld) edited.insert(file);
  return edited;
}

// The .txt files git would add to a repository made of the tree, but for
// hidden ones; false when git cannot be run.
bool gitWouldAdd(const fs::path& site, std::set<std::string>& files) {
  // The listing goes beside site/, not inside it: the shell creates it before git runs, and inside
  // the tree it would be listed as an untracked file itself.
  fs::path listing = site.parent_path() / "git-listing";
  // The two GIT_CONFIG variables keep the user's and the system's git settings, such as a global
  // excludes file, out of it, so only the tree's .gitignore files decide. -z gives names separated
  // by NUL and without git's quoting, so names such as "# comment.txt" or "keep .txt" come back as
  // they are.
  std::string command = "cd '" + site.string() +
                        "' && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git init -q >/dev/null 2>&1 && "
                        "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git ls-files -z --others "
                        "--exclude-standard >'" +
                        listing.string() + "' 2>/dev/null";
  // git missing, git init failing and ls-files failing all end up here as one case.
  if (std::system(command.c_str()) != 0) return false;
  std::string names = readFile(listing);
  // Each name ends with a NUL, so the loop reads every name; a last piece with no NUL after it
  // would be dropped.
  for (std::size_t start = 0, end; (end = names.find('\0', start)) != std::string::npos; start = end + 1) {
    std::string path = names.substr(start, end - start);
    // A name is hidden when it starts with a dot or any of its folders does, so git's list then
    // matches what vask can take.
    bool hidden = path.starts_with('.') || path.find("/.") != std::string::npos;
    if (!hidden && path.ends_with(".txt")) files.insert(path);
  }
  // Removes the repository made for the listing before vask walks the same tree.
  fs::remove_all(site / ".git");
  return true;
}

TEST(Gitignore, TheWalkLeavesOutWhatGitLeavesOut) {
  // Once git has failed, the later cases skip it and are checked only against their own lists, and
  // the test is then reported as skipped.
  bool gitRan = true;
  for (const TreeCase& c : treeCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    fs::path site = folder.path() / "site";
    for (const std::string& file : c.files) writeFile(site / file, kOld);
    for (const auto& [path, content] : c.ignoreFiles) writeFile(site / path, content);
    std::set<std::string> byGit;
    // Holding each case's expected set to git's own listing keeps a wrong expectation from passing
    // only because vask shares the same mistake.
    if (gitRan && gitWouldAdd(site, byGit)) {
      EXPECT_EQ(byGit, c.edited) << "git leaves out other files than the case says";
    } else {
      gitRan = false;
    }
    VaskRun run = runVask(
        folder.path(), typeFileType("txt") + typeDirectory("site/**/") + chooseMethod(2) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(editedBelow(site, c.files), c.edited) << run.output;
    // The .gitignore files do not end in .txt, so a run must leave them as they were written.
    for (const auto& [path, content] : c.ignoreFiles) EXPECT_EQ(readFile(site / path), content);
  }
  if (!gitRan) GTEST_SKIP() << "git could not be run: the cases were checked against their own lists only";
}

// A folder search reads no .gitignore, nor does a tree's walk above the
// typed folder.
TEST(Gitignore, OnlyATreeReadsThem) {
  ScratchFolder folder;
  // Both .gitignore files would leave out every .txt file, so any edit proves that file went
  // unread.
  writeFile(folder.path() / ".gitignore", "*.txt\n");
  writeFile(folder.path() / "site" / ".gitignore", "*.txt\n");
  writeFile(folder.path() / "site" / "a.txt", kOld);
  writeFile(folder.path() / "site" / "sub" / "b.txt", kOld);
  VaskRun flat = runVask(folder.path(),
                         typeFileType("txt") + typeDirectory("site/") + chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(flat.status, 0) << flat.output;
  EXPECT_NE(readFile(folder.path() / "site" / "a.txt"), kOld);
  // The tree starts at site/sub/, so neither site/.gitignore nor the one above it is read.
  VaskRun tree = runVask(folder.path(), typeFileType("txt") + typeDirectory("site/sub/**/") + chooseMethod(2) +
                                            typeText("T") + kRunAndQuit);
  EXPECT_EQ(tree.status, 0) << tree.output;
  EXPECT_NE(readFile(folder.path() / "site" / "sub" / "b.txt"), kOld);
}

// As a folder below that cannot be read: the run stops before any edit,
// naming the file and the reason.
TEST(Gitignore, OneThatCannotBeReadStopsBeforeAnyEdit) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& ignoreFile);
    const char* reason;
    bool posixOnly;
  };
  // Each make builds its kind of unreadable file at site/m/.gitignore. The size case writes (1 <<
  // 20) + 1 = 1048577 bytes, one byte over 1 MiB.
  const Case cases[] = {
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "it is a folder", false},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }, "it is not a regular file", true},
      {"a symbolic link", [](const fs::path& at) { fs::create_symlink("../.gitignore", at); },
       "it is a symbolic link, which is not followed", true},
      {"larger than 1 MiB", [](const fs::path& at) { writeFile(at, std::string((1 << 20) + 1, '#')); },
       "it is larger than 1 MiB", false},
      {"no permission",
       [](const fs::path& at) {
         writeFile(at, "x\n");
         // Mode 0 takes every permission away, which stops any user but root from reading the
         // file.
         chmod(at.c_str(), 0);
       },
       "Permission denied", true},
  };
  for (const Case& c : cases) {
    if (kUnderWine && c.posixOnly) continue;
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    fs::path site = folder.path() / "site";
    // a.txt lies outside m/ and z/c.txt beside it, so both staying old shows the run stopped
    // before any edit, not only on reaching m/. The readable site/.gitignore also leaves out
    // m/b.txt.
    writeFile(site / "a.txt", kOld);
    writeFile(site / "m" / "b.txt", kOld);
    writeFile(site / "z" / "c.txt", kOld);
    writeFile(site / ".gitignore", "b.txt\n");
    c.make(site / "m" / ".gitignore");
    VaskOptions options;
    options.killAfterSeconds = 60;  // a FIFO waited on would hang the run
    if (geteuid() == 0 && !kUnderWine) {
      // Root reads a file whatever its mode: another user may not.
      for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0777);
      // The scratch folder itself is opened up as well, so the run under another user id can reach
      // the files below it.
      chmod(folder.path().c_str(), 0777);
      options.userId = 65534;
    }
    VaskRun run = runVask(
        folder.path(), typeFileType("txt") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit,
        options);
    // Exit status 2, the same as for the other stops in these tests.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.ends_with("\nCannot read site/m/.gitignore: " + std::string(c.reason) +
                                     "\nError read file. Program terminated"))
        << run.output;
    EXPECT_EQ(readFile(site / "a.txt"), kOld);
    EXPECT_EQ(readFile(site / "z" / "c.txt"), kOld);
  }
}

}  // namespace
}  // namespace vask::testing
