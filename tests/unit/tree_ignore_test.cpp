// What a tree's walk leaves out by .gitignore: counted (a folder as one,
// whatever it holds), its first names kept in path order, and nothing at all
// when the caller asks for every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/file_search.h"
#include "platform/directory.h"

namespace vask::platform {
namespace {
namespace fs = std::filesystem;

// A temporary folder under a random name, removed with everything in it when the object goes.
// pattern() asks for every .txt at any depth below it, and shown() is the path a found or left-out
// file is expected to show as, joined with '/'.
class TreeFolderForTest {
 public:
  TreeFolderForTest()
      : path_(fs::temp_directory_path() / ("vask-tree-ignore-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~TreeFolderForTest() { fs::remove_all(path_); }
  // Parent folders are made first, so a nested name such as "build/c/d.txt" can be written in one
  // call.
  void write(const std::string& below, const std::string& content) const {
    fs::create_directories((path_ / below).parent_path());
    std::ofstream(path_ / below, std::ios::binary) << content;
  }
  std::string pattern() const { return path_.string() + "/**/*.txt"; }
  std::string shown(const std::string& below) const { return path_.string() + "/" + below; }

 private:
  fs::path path_;
};

// Turns each found file into the text shownPath gives it, keeping the result's order, so whole
// lists can be compared.
std::vector<std::string> shownPaths(const SearchResult& found) {
  std::vector<std::string> paths;
  for (const FoundFile& file : found.files) paths.push_back(shownPath(found, file));
  return paths;
}

TEST(TreeIgnore, CountsAndNamesWhatItLeavesOut) {
  TreeFolderForTest tree;
  // At the top, build/ leaves out a folder, *.log.txt leaves out files, !keep.log.txt takes one
  // back, and *.md leaves out notes; sub's own file leaves out deep/ below sub.
  tree.write(".gitignore", "build/\n*.log.txt\n!keep.log.txt\n*.md\n");
  tree.write("sub/.gitignore", "deep/\n");
  for (const char* file : {"a.txt", "build/b.txt", "build/c/d.txt", "x.log.txt", "keep.log.txt", "sub/e.txt",
                           "sub/deep/f.txt", "sub/deep/g.txt", "notes.md"})
    tree.write(file, "old\n");

  SearchResult honoured = findMatchingFiles(tree.pattern());
  ASSERT_TRUE(honoured.folderOpened) << honoured.error;
  // Three of the nine files remain. build/ holds two files, b.txt and c/d.txt, and sub/deep/ holds
  // two, f.txt and g.txt, yet each folder counts as one.
  EXPECT_EQ(shownPaths(honoured),
            (std::vector<std::string>{tree.shown("a.txt"), tree.shown("keep.log.txt"), tree.shown("sub/e.txt")}));
  EXPECT_EQ(honoured.leftOutFolders, 2u);
  EXPECT_EQ(honoured.leftOutFiles, 1u);  // not notes.md, which the search would not take anyway
  // A left-out folder's name ends in '/', and names are in path order whatever the walk met first.
  EXPECT_EQ(honoured.leftOutNames,
            (std::vector<std::string>{tree.shown("build/"), tree.shown("sub/deep/"), tree.shown("x.log.txt")}));
  EXPECT_EQ(vask::leftOutByGitignoreLine(honoured), "Left out by .gitignore: 2 folders, 1 file");

  // With the ignore files not honoured, every .txt is found (eight; notes.md never matches), and
  // nothing is counted or named as left out.
  SearchResult everything =
      findMatchingFiles(tree.pattern(), nullptr, SearchOptions{.honourGitignore = false, .moreNamePatterns = {}});
  ASSERT_TRUE(everything.folderOpened) << everything.error;
  EXPECT_EQ(everything.files.size(), 8u);
  EXPECT_EQ(everything.leftOutFolders + everything.leftOutFiles, 0u);
  EXPECT_TRUE(everything.leftOutNames.empty());
}

TEST(TreeIgnore, KeepsTheFirstNamesInPathOrderAndCountsAll) {
  TreeFolderForTest tree;
  tree.write(".gitignore", "*.txt\n");
  // Written from the last, so that no listing order gives the first ones first.
  for (int n = static_cast<int>(kLeftOutNamesKept) + 4; n >= 0; --n) {
    // 10000 + n with its first digit dropped gives a four-digit name with leading zeros (n = 7
    // gives "0007"), so name order is number order. Even n goes at the top and odd n under d/.
    std::string name = std::to_string(10000 + n).substr(1);
    tree.write((n % 2 == 0 ? "" : "d/") + name + ".txt", "");
  }
  SearchResult found = findMatchingFiles(tree.pattern());
  ASSERT_TRUE(found.folderOpened) << found.error;
  EXPECT_TRUE(found.files.empty());
  // Every left-out file is counted, even past the number of names kept.
  EXPECT_EQ(found.leftOutFiles, kLeftOutNamesKept + 5);
  ASSERT_EQ(found.leftOutNames.size(), kLeftOutNamesKept);
  // The 503 at the top ("0000.txt" ... "1004.txt") come before all of "d/".
  EXPECT_EQ(found.leftOutNames.front(), tree.shown("0000.txt"));
  EXPECT_EQ(found.leftOutNames[502], tree.shown("1004.txt"));
  // Path order puts each top-level name before any name under d/, so the kept names move to d/
  // only after the last top one.
  EXPECT_EQ(found.leftOutNames[503], tree.shown("d/0001.txt"));
  EXPECT_EQ(found.leftOutNames.back(), tree.shown("d/0993.txt"));
}

TEST(TreeIgnore, TheCountLineSaysOneAsOne) {
  struct Case {
    std::size_t folders, files;
    const char* line;
  };
  const Case cases[] = {
      {1, 1, "Left out by .gitignore: 1 folder, 1 file"},
      {2, 3, "Left out by .gitignore: 2 folders, 3 files"},
      {0, 12400, "Left out by .gitignore: 0 folders, 12,400 files"},
  };
  for (const Case& c : cases) {
    // A result made by hand, with only its two counts set, tests the line's wording without any
    // walk; 12400 checks the comma grouping, and each 1 checks the singular.
    SearchResult found;
    found.leftOutFolders = c.folders;
    found.leftOutFiles = c.files;
    EXPECT_EQ(vask::leftOutByGitignoreLine(found), c.line);
  }
}

}  // namespace
}  // namespace vask::platform
