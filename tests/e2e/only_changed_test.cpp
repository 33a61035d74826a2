// --only-changed: a file the method would leave as it is keeps its bytes and
// its time and has no entry in the record; a file already ending with the
// marker gets no second one; a second identical run changes nothing; a run
// that writes nothing leaves the record of the run before as --undo's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// M is expected after methods that put text in place or at the start, and A after insertion at the
// end (method 2); every expected content below is built from them.
const std::string M = kMarker;
const std::string A = kAppendMarker;
// The marker as a UTF-16LE file holds it.
std::string utf16(const std::string& ascii) {
  // Each ASCII character becomes two bytes, the character and then a zero byte, so "q\n" becomes
  // "q\0\n\0"; the input is meant to be ASCII only.
  std::string units;
  for (char c : ascii) units += std::string{c, '\0'};
  return units;
}
// The UTF-16LE byte order mark put in front of utf16.txt, so that the test checks the marker is
// recognised in that encoding too.
const std::string kUtf16Mark = "\xFF\xFE";
// Larger than the rewrite buffer, so that it streams through the scratch file.
const std::string kLarge(1536 * 1024, 'w');

// Every call types "T" as the text and passes --only-changed; the designated initialiser has to
// name environment before arguments.
VaskRun runOnlyChanged(const fs::path& folder, const std::string& setup) {
  return runVask(folder, setup + typeText("T") + kRunAndQuit, {.environment = {}, .arguments = {"--only-changed"}});
}

// Sets each direct entry of the folder 48 hours back, so a rewrite shows as a newer time; entries
// in subfolders keep their times.
void aged(const fs::path& folder) {
  const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::last_write_time(entry.path(), past);
}

// Maps each direct entry's file name to its write time; comparing two such maps shows which files
// a run touched.
std::map<std::string, fs::file_time_type> timesIn(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> times;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    times[entry.path().filename().string()] = fs::last_write_time(entry.path());
  return times;
}

// Only files that should change are listed in after; every other file in before must keep both its
// bytes and its time. secondRunChangesNothing is false for the start and end inserts, because each
// run adds its text again.
struct OnlyChangedCase {
  const char* name;
  std::string setup;
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;  // a file left out stays as it was, time and all
  bool secondRunChangesNothing;
};

TEST(OnlyChanged, LeavesWhatTheMethodWouldNotChangeAndAddsNoSecondMarker) {
  // stamped.txt already ends with the marker, so only its line is replaced. marker-not-last.txt
  // has a newline after the marker, so it gets a second one. none.txt has no "q" and is left
  // alone.
  const OnlyChangedCase cases[] = {
      {"insert into place",
       chooseReplace("q"),
       {{"match.txt", "p\nq\nr\n"},
        {"none.txt", "p\nr\n"},
        {"stamped.txt", "q\n\n" + M},
        {"marker-not-last.txt", "q\n" + M + "\n"},
        {"marker-in-a-line.txt", "q\nx" + M},
        {"utf16.txt", kUtf16Mark + utf16("q\n\n" + M)},
        {"large-none.txt", kLarge + "\n"},
        {"large-stamped.txt", "q\n" + kLarge + "\n" + M}},
       {{"match.txt", "p\nT\nr\n\n" + M},
        {"stamped.txt", "T\n\n" + M},
        {"marker-not-last.txt", "T\n" + M + "\n\n" + M},
        {"marker-in-a-line.txt", "T\nx" + M + "\n" + M},
        {"utf16.txt", kUtf16Mark + utf16("T\n\n" + M)},
        {"large-stamped.txt", "T\n" + kLarge + "\n" + M}},
       true},
      {"insert into place (use file)",
       chooseReplaceFromFile("frag"),
       {{"match.txt", "q\n"}, {"none.txt", "p\n"}},
       {{"match.txt", "T\n\n" + M}},
       true},
      {"insert into place from/to",
       chooseFromTo("q", "r"),
       {{"match.txt", "q\nx\nr\n" + M}, {"none.txt", "x\nr\n"}, {"to-the-end.txt", "q\n" + M}},
       {{"match.txt", "T\nr\n" + M}, {"to-the-end.txt", "T\n" + M}},
       true},
      {"replace files",
       chooseMethod(6),
       {{"same.txt", "T\n" + M}, {"same-crlf.txt", "T\r\n" + M}, {"other.txt", "x\n"}, {"twice.txt", "T\n" + M + M}},
       {{"other.txt", "T\n" + M}, {"twice.txt", "T\n" + M}},
       true},
      {"insert in the beginning",
       chooseMethod(1),
       {{"plain.txt", "a\n"}, {"stamped.txt", "a\n" + M}, {"large-stamped.txt", kLarge + "\n" + M}},
       {{"plain.txt", "T\na\n\n" + M}, {"stamped.txt", "T\na\n" + M}, {"large-stamped.txt", "T\n" + kLarge + "\n" + M}},
       false},
      {"insert in the end",
       chooseMethod(2),
       {{"plain.txt", "a\n"}, {"stamped.txt", "a\n" + A}},
       {{"plain.txt", "a\n\nT\n" + A}, {"stamped.txt", "a\n" + A + "\nT\n" + A}},
       false},
  };
  for (const OnlyChangedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // The files go in a subfolder so that frag, which the use-file case reads, is neither edited
    // nor counted.
    const fs::path files = folder.path() / "files";
    fs::create_directories(files);
    writeFile(folder.path() / "frag", "q\n");
    for (const auto& [name, content] : c.before) writeFile(files / name, content);
    // Aging has to come before the snapshot, so that any write afterwards gives a time different
    // from agedTimes.
    aged(files);
    const std::map<std::string, fs::file_time_type> agedTimes = timesIn(files);
    const std::string setup = typeDirectory("files/") + c.setup;
    VaskRun run = runOnlyChanged(folder.path(), setup);
    ASSERT_EQ(run.status, 0) << run.output;
    // Starts from before and overlays after, so files left out of after are expected unchanged.
    std::map<std::string, std::string> expected = c.before;
    for (const auto& [name, content] : c.after) expected[name] = content;
    EXPECT_EQ(readTree(files), expected);
    const std::map<std::string, fs::file_time_type> times = timesIn(files);
    // A time stays equal exactly when the file is absent from after; for example none.txt keeps
    // its aged time while match.txt gets a new one.
    for (const auto& [name, content] : c.before)
      EXPECT_EQ(times.at(name) == agedTimes.at(name), c.after.count(name) == 0) << name;

    // For the cases that can settle, a repeat must match the first run's contents and its times.
    if (c.secondRunChangesNothing) {
      VaskRun again = runOnlyChanged(folder.path(), setup);
      ASSERT_EQ(again.status, 0) << again.output;
      EXPECT_EQ(readTree(files), expected);
      EXPECT_EQ(timesIn(files), times);
    }
    // The record of the first run holds the files it wrote, and no other:
    // the undo puts back every one as it was.
    VaskRun undo = runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}});
    // The undo must report as many files as after lists, with "file" for one and "files"
    // otherwise; the first case expects "changed 6 files ".
    EXPECT_EQ(undo.status, 0) << undo.output;
    EXPECT_NE(
        undo.output.find("changed " + std::to_string(c.after.size()) + (c.after.size() == 1 ? " file " : " files ")),
        std::string::npos)
        << undo.output;
    // Undo must restore every file in before, and --only-changed must not have recorded the files
    // it left alone.
    EXPECT_EQ(readTree(files), c.before);
  }
}

TEST(OnlyChanged, ARunThatWritesNothingLeavesTheRunBeforeToUndo) {
  ScratchFolder folder;
  // "a\n" holds no "q", so nothing is written and no record is created.
  writeFile(folder.path() / "a.txt", "a\n");
  // Nothing written, and no run before it: nothing to undo.
  ASSERT_EQ(runOnlyChanged(folder.path(), chooseReplace("q")).status, 0);
  EXPECT_TRUE(recordsIn(folder.stateHome()).empty());
  EXPECT_EQ(runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}}).output, "Nothing to undo.\n");

  // A normal insert at the start creates the one record that should survive.
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  const std::string edited = readFile(folder.path() / "a.txt");
  // This run writes nothing, so it must neither change a.txt nor add a record; the undo that
  // follows still reverts the method-1 run.
  ASSERT_EQ(runOnlyChanged(folder.path(), chooseReplace("q")).status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), edited);
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
  VaskRun undo = runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}});
  EXPECT_EQ(undo.status, 0) << undo.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
}

// The scripted run a site's build would repeat: the second changes nothing.
TEST(OnlyChanged, ARunAloneRepeatedChangesNothing) {
  ScratchFolder folder;
  const fs::path site = folder.path() / "site";
  writeFile(site / "a.html", "<p>old</p>\n");
  writeFile(site / "b.html", "<p>other</p>\n");
  writeFile(site / "c.html", "<p>old</p>\n\n" + M);
  aged(site);
  const std::map<std::string, fs::file_time_type> agedTimes = timesIn(site);
  // In --batch mode every answer comes from the arguments, so the runs below type nothing.
  const VaskOptions options = {
      .environment = {},
      .arguments = {"--batch", "--yes", "--only-changed", "--type", "html", "--folder", "site/", "--method", "line",
                    "--fragment", "<p>old</p>", "--text", "<p>new</p>"}};
  const std::map<std::string, std::string> after = {
      {"a.html", "<p>new</p>\n\n" + M}, {"b.html", "<p>other</p>\n"}, {"c.html", "<p>new</p>\n\n" + M}};
  VaskRun first = runVask(folder.path(), "", options);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(readTree(site), after);
  std::map<std::string, fs::file_time_type> times = timesIn(site);
  // b.html has no "<p>old</p>", so the first run must not have rewritten it.
  EXPECT_EQ(times.at("b.html"), agedTimes.at("b.html"));
  // Aged again so that any rewrite during the second run would show as a new time.
  aged(site);
  times = timesIn(site);
  VaskRun second = runVask(folder.path(), "", options);
  ASSERT_EQ(second.status, 0) << second.output;
  // After the first run no file holds "<p>old</p>" (c.html only gained the marker), so none of the
  // three may be written.
  EXPECT_NE(second.output.find("\nFiles found: 3\nFiles changed: 0\n"), std::string::npos) << second.output;
  EXPECT_EQ(readTree(site), after);
  EXPECT_EQ(timesIn(site), times);
}

TEST(OnlyChanged, ThePreviewShowsAndCountsOnlyTheFilesTheRunWrites) {
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "q\n");
  writeFile(folder.path() / "b.txt", "p\n");
  VaskRun run = runVask(folder.path(), chooseReplace("q") + typeText("T") + "5\ny\nn\n~",
                        {.environment = {}, .arguments = {"--preview", "--only-changed"}});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("--- a.txt"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("--- b.txt"), std::string::npos) << run.output;
  // Only the diff of a.txt is counted: "q" is removed, and "T", the empty line and the marker are
  // added.
  EXPECT_NE(run.output.find("Files found: 2\nFiles that would change: 1\nLines removed: 1, lines added: 3\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace vask::testing
