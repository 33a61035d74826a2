// Binary files among the files a run finds: each is named at its turn and
// left exactly as it was (bytes and time), for every method that edits found
// files, in the run and in its preview; the text files beside them are edited
// as ever, and the record holds only them.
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

// One of each kind, in the order a run visits them; the text files are the
// ones with a NUL byte that are still text (UTF-16 with its mark), and one
// whose first bytes only resemble a signature.
const std::map<std::string, std::string> kBinaryFiles = {
    {"b-gzip.html", "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03<p>q</p>\n"s},
    {"c-nul.html", "<p>q</p>\n<p>\0</p>\n"s},
    {"d-zip.html", "PK\x03\x04q\nq\n"s},
    {"e-png.html", "\x89PNG\r\n\x1A\nq\n"s},
    {"f-gif.html", "GIF89aq\nq\n"},
    {"g-jpeg.html", "\xFF\xD8\xFF\xE0q\nq\n"},
    {"h-pdf.html", "%PDF-1.4\nq\nq\n"},
    {"i-late-nul.html", std::string(8191, 'q') + '\0'},
};
const std::map<std::string, std::string> kTextFiles = {
    {"a-page.html", "q\nr\n"},
    {"j-utf16.html", "\xFF\xFEq\0\n\0r\0\n\0"s},
    {"k-gif-word.html", "GIF is a format\nq\n"},
    {"l-nul-past-8k.html", std::string(8192, 'q') + "\n\0\n"s},
};

void writeAll(const fs::path& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [name, content] : files) writeFile(folder / name, content);
}

// Every file's time set to one in the past, so that a write is seen.
fs::file_time_type agedAll(const fs::path& folder) {
  const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::last_write_time(entry.path(), past);
  return past;
}

// The lines of the run's turns, in order: "Working on" for a text file,
// "Skipped" for a binary one.
std::string turnsOf(const std::string& folderShown) {
  std::map<std::string, std::string> lines;
  for (const auto& [name, content] : kTextFiles) lines[name] = "\nWorking on " + folderShown + name;
  for (const auto& [name, content] : kBinaryFiles) lines[name] = "\nSkipped " + folderShown + name + ": a binary file";
  std::string turns;
  for (const auto& [name, line] : lines) turns += line;
  return turns;
}

TEST(BinaryFiles, AreSkippedAtTheirTurnByEveryMethodAndLeftAsTheyWere) {
  const struct {
    const char* name;
    std::string setup;
  } methods[] = {
      {"insert at the beginning", chooseMethod(1)},
      {"insert at the end", chooseMethod(2)},
      {"insert into place", chooseReplace("q")},
      {"insert into place (use file)", chooseReplaceFromFile("frag")},
      {"insert into place from/to", chooseFromTo("q", "r")},
      {"replace files", chooseMethod(6)},
  };
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    ScratchFolder folder;
    const fs::path site = folder.path() / "site";
    fs::create_directories(site);
    writeFile(folder.path() / "frag", "q\n");
    writeAll(site, kBinaryFiles);
    writeAll(site, kTextFiles);
    const fs::file_time_type past = agedAll(site);
    VaskRun run = runVask(folder.path(),
                          typeFileType("html") + typeDirectory("site/") + method.setup + typeText("T") + kRunAndQuit);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("? " + turnsOf("site/") + "\nNow OK"), std::string::npos) << run.output;
    for (const auto& [name, content] : kBinaryFiles) {
      EXPECT_EQ(readFile(site / name), content) << name;
      EXPECT_EQ(fs::last_write_time(site / name), past) << name;
    }
    for (const auto& [name, content] : kTextFiles) EXPECT_NE(readFile(site / name), content) << name;

    // The record holds the text files alone: the undo names that many, and
    // puts back every file as it was.
    VaskRun undo = runVask(folder.path(), "y\n", {.environment = {}, .arguments = {"--undo"}});
    EXPECT_EQ(undo.status, 0) << undo.output;
    EXPECT_NE(undo.output.find("changed " + std::to_string(kTextFiles.size()) + " files"), std::string::npos)
        << undo.output;
    std::map<std::string, std::string> before = kBinaryFiles;
    before.insert(kTextFiles.begin(), kTextFiles.end());
    EXPECT_EQ(readTree(site), before);
  }
}

// --binary: every file is edited as any other, each byte the method does not
// change kept.
TEST(BinaryFiles, AreEditedWithBinary) {
  ScratchFolder folder;
  writeAll(folder.path(), kBinaryFiles);
  VaskRun run = runVask(folder.path(), typeFileType("html") + chooseMethod(2) + typeText("T") + kRunAndQuit,
                        {.environment = {}, .arguments = {"--binary"}});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Skipped"), std::string::npos) << run.output;
  for (const auto& [name, content] : kBinaryFiles) {
    EXPECT_NE(run.output.find("\nWorking on " + name + "\n"), std::string::npos) << name;
    const std::string edited = readFile(folder.path() / name);
    EXPECT_TRUE(edited.starts_with(content) &&
                (edited.ends_with("T\r\n" + kAppendMarker) || edited.ends_with("T\n" + kAppendMarker)))
        << name;
  }
}

// A run alone, from the options: the same turns; --binary edits the file as
// any other (its first line is no line equal to the fragment).
TEST(BinaryFiles, AreSkippedByARunAloneUnlessBinaryIsGiven) {
  ScratchFolder folder;
  writeFile(folder.path() / "site" / "index.html", "<p>old</p>\n");
  writeFile(folder.path() / "site" / "cache" / "home.html", "\x1F\x8B\x08\x00<p>old</p>\n"s);
  const std::vector<std::string> run = {"--batch",  "--yes", "--type",     "html",       "--folder", "site/**/",
                                        "--method", "line",  "--fragment", "<p>old</p>", "--text",   "<p>new</p>"};
  VaskRun alone = runVask(folder.path(), "", {.environment = {}, .arguments = run});
  ASSERT_EQ(alone.status, 0) << alone.output;
  EXPECT_NE(alone.output.find("\nSkipped site/cache/home.html: a binary file\nWorking on site/index.html\n"),
            std::string::npos)
      << alone.output;
  EXPECT_NE(alone.output.find("\nFiles found: 1\nSkipped: 1 binary file\nFiles changed: 1\n"), std::string::npos)
      << alone.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "cache" / "home.html"), "\x1F\x8B\x08\x00<p>old</p>\n"s);
  EXPECT_EQ(readFile(folder.path() / "site" / "index.html"), "<p>new</p>\n\n" + kMarker);

  std::vector<std::string> withBinary = run;
  withBinary.push_back("--binary");
  VaskRun edited = runVask(folder.path(), "", {.environment = {}, .arguments = withBinary});
  ASSERT_EQ(edited.status, 0) << edited.output;
  EXPECT_NE(edited.output.find("\nWorking on site/cache/home.html\n"), std::string::npos) << edited.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "cache" / "home.html"), "\x1F\x8B\x08\x00<p>old</p>\n\n"s + kMarker);
}

TEST(BinaryFiles, ThePreviewNamesAndCountsThemAndShowsNoChange) {
  ScratchFolder folder;
  const fs::path site = folder.path() / "site";
  fs::create_directories(site / "cache");
  writeFile(site / "index.html", "q\n");
  writeFile(site / "cache" / "home.html", "\x1F\x8B\x08\x00q\n"s);
  writeFile(site / "cache" / "logo.html", "\x89PNG\r\n\x1A\nq\n"s);
  VaskRun run =
      runVask(folder.path(),
              typeFileType("html") + typeDirectory("site/**/") + chooseReplace("q") + typeText("T") + "5\ny\nn\n~",
              {.environment = {}, .arguments = {"--preview"}});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("? \nSkipped site/cache/home.html: a binary file\nSkipped site/cache/logo.html: a "
                            "binary file\nWorking on site/index.html\n--- site/index.html"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n\nFiles found: 1\nSkipped: 2 binary files\nFiles that would change: 1\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("+++ site/cache/"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vask::testing
