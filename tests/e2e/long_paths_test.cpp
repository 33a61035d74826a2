// Files whose paths are longer than the system takes in one call (PATH_MAX,
// 4,096 bytes on Linux): a run reaches them through their folders, and so
// must the undo and the repair at start that put them back, from the record,
// whatever folder they start in. The folders are made, and their files
// written and read, one level at a time from the level above, since neither
// this test nor a shell can name them in one path.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLevel(250, 'd');

// A chain of folders, each named kLevel, below a folder; one descriptor
// held open for each level.
class DeepFolders {
 public:
  DeepFolders(const fs::path& top, int levels) {
    int at = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; at >= 0 && level < levels; ++level) {
      levels_.push_back(at);
      mkdirat(at, kLevel.c_str(), 0700);
      at = openat(at, kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (at >= 0) levels_.push_back(at);
  }
  ~DeepFolders() {
    for (int at : levels_) close(at);
  }
  // The folder levels below the top (0: the top itself).
  int at(int levels) const { return levels_.at(static_cast<std::size_t>(levels)); }
  // Its path below the top, as typed.
  static std::string below(int levels) {
    std::string path;
    for (int level = 0; level < levels; ++level) path += kLevel + "/";
    return path;
  }

 private:
  std::vector<int> levels_;
};

void writeAt(int folder, const std::string& name, const std::string& content) {
  int file = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0) << name;
  ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(file);
}

// The file's content, or "(none)" when it is not there.
std::string readAt(int folder, const std::string& name) {
  int file = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return "(none)";
  std::string content;
  char chunk[4096];
  for (ssize_t got; (got = read(file, chunk, sizeof chunk)) > 0;) content.append(chunk, static_cast<std::size_t>(got));
  close(file);
  return content;
}

// Removes name in folder and all below it, one level at a time: a test
// that passes leaves no tree that the usual removal by paths cannot take.
void removeBelow(int folder, const char* name) {
  int opened = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) {
    unlinkat(folder, name, 0);
    return;
  }
  if (DIR* listing = fdopendir(dup(opened))) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.emplace_back(entry->d_name);
    closedir(listing);
    for (const std::string& below : names) removeBelow(opened, below.c_str());
  }
  close(opened);
  unlinkat(folder, name, AT_REMOVEDIR);
}

VaskOptions undo() {
  VaskOptions options;
  options.arguments = {"--undo"};
  return options;
}

// Larger than a page, so that a write cut at a page boundary leaves it half written.
std::string manyLines() {
  std::string lines;
  for (int line = 0; line < 3000; ++line) lines += "old " + std::to_string(line) + "\n";
  return lines;
}
const std::string kOld = manyLines();
const std::string kEdited = "T\n" + kOld + "\n" + kMarker;

// A tree whose deepest file lies more than 65,536 bytes below its top, and
// one more than PATH_MAX: a run edits both and a file after them; an undo
// puts all three back; a run killed while it writes the deepest file is
// repaired by the next start, and the undo after it takes back what it had
// finished. Every path of the record is read whole, however long.
TEST(LongPaths, FilesBeyondPathMaxInATreeAreTakenBackAndRepaired) {
  VASK_SKIP_UNDER_WINE("Wine reaches a file through its whole Unix path, which the system refuses beyond PATH_MAX");
  ScratchFolder folder;
  fs::create_directories(folder.path() / "site");
  constexpr int kShallow = 20, kDeep = 265;
  {
    DeepFolders tree(folder.path() / "site", kDeep);
    ASSERT_GT(DeepFolders::below(kShallow).size(), std::size_t{PATH_MAX});
    ASSERT_GT(DeepFolders::below(kDeep).size(), 65536u);
    writeAt(tree.at(kShallow), "a.html", kOld);
    writeAt(tree.at(kDeep), "a.html", kOld);
    writeAt(tree.at(0), "z.html", kOld);
    const std::string run =
        typeFileType("html") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit;

    VaskRun edited = runVask(folder.path(), run);
    ASSERT_EQ(edited.status, 0) << edited.output.substr(edited.output.size() - 300);
    EXPECT_EQ(readAt(tree.at(kShallow), "a.html"), kEdited);
    EXPECT_EQ(readAt(tree.at(kDeep), "a.html"), kEdited);
    EXPECT_EQ(readAt(tree.at(0), "z.html"), kEdited);
    VaskRun undone = runVask(folder.path() / "site", "y\n", undo());
    EXPECT_EQ(undone.status, 0) << undone.output.substr(undone.output.size() - 300);
    EXPECT_NE(undone.output.find("changed 3 files and created 0 files."), std::string::npos);
    EXPECT_EQ(readAt(tree.at(kShallow), "a.html"), kOld);
    EXPECT_EQ(readAt(tree.at(kDeep), "a.html"), kOld);
    EXPECT_EQ(readAt(tree.at(0), "z.html"), kOld);

    // Each file's entry in the record, then the write over it: the sixth
    // write is the deepest file's, cut short at its first page.
    VaskOptions killed;
    killed.binary = VASK_FAULTY_BINARY;
    killed.environment = {"VASK_FAULT=5:torn1:pwritev"};
    ASSERT_EQ(runVask(folder.path(), run, killed).status, 128 + 9);
    EXPECT_EQ(readAt(tree.at(kShallow), "a.html"), kEdited);
    VaskRun start = runVask(folder.path(), "~");
    EXPECT_EQ(start.status, 0);
    EXPECT_NE(start.output.find("The last run was cut off while writing site/"), std::string::npos);
    EXPECT_EQ(readAt(tree.at(kDeep), "a.html"), kOld);
    EXPECT_EQ(readAt(tree.at(kShallow), "a.html"), kEdited);
    VaskRun second = runVask(folder.path(), "y\n", undo());
    EXPECT_EQ(second.status, 0) << second.output.substr(second.output.size() - 300);
    EXPECT_EQ(readAt(tree.at(kShallow), "a.html"), kOld);
    EXPECT_EQ(readAt(tree.at(0), "z.html"), kOld);
    removeBelow(tree.at(0), kLevel.c_str());
  }
}

// A run started in a folder deeper than PATH_MAX, in a folder typed there
// that is a link of the user's, records where its files are from anywhere:
// an undo started elsewhere, beside files of the same names, puts back the
// run's own (a created file of a chain removed, an edited file given back)
// and leaves those alone. A link of another user's on that way is not
// followed: the undo stops at its check, before it puts anything back.
TEST(LongPaths, ARunInAFolderBeyondPathMaxIsTakenBackFromElsewhere) {
  VASK_SKIP_UNDER_WINE("Wine reaches a file through its whole Unix path, which the system refuses beyond PATH_MAX");
  ScratchFolder folder;
  constexpr int kLevels = 20;
  DeepFolders tree(folder.path(), kLevels);
  ASSERT_GT(DeepFolders::below(kLevels).size(), std::size_t{PATH_MAX});
  const int deep = tree.at(kLevels);
  ASSERT_EQ(mkdirat(deep, "real", 0700), 0);
  ASSERT_EQ(symlinkat("real", deep, "pages"), 0);
  ASSERT_EQ(mkdirat(tree.at(0), "pages", 0700), 0);
  for (int at : {deep, tree.at(0)}) writeAt(at, "pages/a.txt", kOld);
  writeAt(tree.at(0), "pages/n0.txt", "mine\n");

  // Reached one level at a time, as a user would with cd.
  const fs::path here = fs::current_path();
  ASSERT_EQ(fchdir(deep), 0);
  VaskRun edited = runVask(".", typeDirectory("pages/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  VaskRun made = runVask(".", typeDirectory("pages/") + chooseChain("n", "0") + typeText("T") + kRunAndQuit);
  ASSERT_EQ(chdir(here.c_str()), 0);
  ASSERT_EQ(edited.status, 0) << edited.output;
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_EQ(readAt(deep, "real/a.txt"), kEdited);

  VaskRun removed = runVask(folder.path(), "y\n", undo());
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(readAt(deep, "real/n0.txt"), "(none)");
  EXPECT_EQ(readAt(tree.at(0), "pages/n0.txt"), "mine\n");
  // Only root can give a link to another user.
  if (fchownat(deep, "pages", 12345, 12345, AT_SYMLINK_NOFOLLOW) == 0) {
    VaskRun refused = runVask(folder.path(), "y\n", undo());
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("Not put back now: pages/a.txt cannot be opened: a folder on its way is a symbolic "
                                  "link owned by neither you nor the owner of the folder it points to;"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(readAt(deep, "real/a.txt"), kEdited);
    ASSERT_EQ(fchownat(deep, "pages", geteuid(), getegid(), AT_SYMLINK_NOFOLLOW), 0);
  }
  VaskRun undone = runVask(folder.path(), "y\n", undo());
  EXPECT_EQ(undone.status, 0) << undone.output;
  EXPECT_EQ(readAt(deep, "real/a.txt"), kOld);
  EXPECT_EQ(readAt(tree.at(0), "pages/a.txt"), kOld);
  removeBelow(tree.at(0), kLevel.c_str());
}

// On Windows a tree is walked, and its files put back, by their whole paths
// under the prefix that lifts the classic limit of 260 characters: a file
// 3,000 characters below the folder typed is taken back by an undo.
TEST(LongPaths, FilesBeyondTheClassicWindowsLimitAreTakenBack) {
  ScratchFolder folder;
  fs::create_directories(folder.path() / "site");
  constexpr int kLevels = 12;
  DeepFolders tree(folder.path() / "site", kLevels);
  writeAt(tree.at(kLevels), "a.html", kOld);
  VaskRun edited = runVask(
      folder.path(), typeFileType("html") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T") + kRunAndQuit);
  ASSERT_EQ(edited.status, 0) << edited.output;
  EXPECT_EQ(readAt(tree.at(kLevels), "a.html"), kEdited);
  VaskRun undone = runVask(folder.path(), "y\n", undo());
  EXPECT_EQ(undone.status, 0) << undone.output;
  EXPECT_EQ(readAt(tree.at(kLevels), "a.html"), kOld);
  removeBelow(tree.at(0), kLevel.c_str());
}

}  // namespace
}  // namespace vask::testing
