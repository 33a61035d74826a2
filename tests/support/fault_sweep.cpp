#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"

namespace vask::testing {

namespace fs = std::filesystem;

void writeFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, content] : files)
    if (content) writeFile(folder / name, *content);
}

// The faulty vask on the folder as it is; arguments: its command line.
FaultyRun runFaultyHere(const fs::path& folder, const std::string& input, const std::string& fault,
                        const std::vector<std::string>& arguments) {
  VaskOptions options;
  options.arguments = arguments;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"TMPDIR=" + (folder / "tmp").string(), "VASK_FAULT_LOG=" + (folder / "calls").string()};
  if (!fault.empty()) options.environment.push_back("VASK_FAULT=" + fault);
  fs::remove(folder / "calls");
  FaultyRun faulty{runVask(folder / "work", input, options), readFile(folder / "calls"), ""};
  std::size_t mark = faulty.log.find(" fault\n");
  if (mark != std::string::npos) {
    std::size_t start = faulty.log.rfind(' ', mark - 1) + 1;
    faulty.failedCall = faulty.log.substr(start, mark - start);
  }
  return faulty;
}

FaultyRun runFaulty(const fs::path& folder, const Files& before, const std::string& input, const std::string& fault) {
  fs::remove_all(folder);
  // Each run of a sweep starts with no record: one left by the run before
  // would be repaired by this one's start.
  fs::remove_all(currentStateHome() / "vask");
  fs::create_directories(folder / "work");
  fs::create_directories(folder / "tmp");
  writeFiles(folder / "work", before);
  return runFaultyHere(folder, input, fault);
}

std::optional<std::string> contentOf(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return readFile(path);
}

// The scratch file left in the folder, if any.
std::optional<fs::path> scratchIn(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) return entry.path();
  return std::nullopt;
}

void checkOutcome(const fs::path& folder, const SweepCase& c, const FaultyRun& faulty, bool killed) {
  const VaskRun& run = faulty.run;
  std::optional<fs::path> scratch = scratchIn(folder / "tmp");
  std::optional<std::string> scratchContent = scratch ? std::optional(readFile(*scratch)) : std::nullopt;
  // The scratch file beside the record, which holds a streamed file's new
  // content, is named by the message.
  std::optional<std::string> namedContent;
  if (std::size_t at = run.output.find(kKeptIn); at != std::string::npos) {
    std::string path = run.output.substr(at + kKeptIn.size());
    if (!path.empty() && path.back() == '\n') path.pop_back();
    namedContent = contentOf(path);
  }
  // A kill can leave the file being written half written: the next start
  // puts it back from the record (checkStartAfter).
  for (const auto& [name, after] : c.after) {
    if (killed) break;
    std::optional<std::string> now = contentOf(folder / "work" / name);
    bool whole = now == c.before.at(name) || now == after || (scratchContent && scratchContent == after) ||
                 (namedContent && namedContent == after);
    EXPECT_TRUE(whole) << name << " holds neither its old nor its new content, nor does the scratch file";
  }
  if (killed) {
    EXPECT_EQ(run.status, 128 + 9);
    return;
  }
  if (run.output.find("Now OK\nPress enter to exit") != std::string::npos) {
    EXPECT_EQ(run.status, 0);
    for (const auto& [name, after] : c.after) EXPECT_EQ(contentOf(folder / "work" / name), after) << name;
  } else {
    EXPECT_TRUE(run.status == 2 || run.output.ends_with("End of input. Program terminated.")) << run.output;
  }
  std::size_t kept = run.output.find(kKeptIn);
  if (kept != std::string::npos) {
    std::size_t nameStart = run.output.rfind("The complete new content of ", kept) + 28;
    std::string name = run.output.substr(nameStart, kept - nameStart);
    std::string path = run.output.substr(kept + kKeptIn.size());
    if (!path.empty() && path.back() == '\n') path.pop_back();
    EXPECT_EQ(contentOf(path), c.after.at(name)) << "the scratch file named does not hold the new content";
  } else if (faulty.failedCall != "unlink") {
    EXPECT_FALSE(scratch) << "a scratch file was left behind unnamed";
  }
}

// One start of vask after a run or an undo that failed or was killed: every
// file then holds its old or its new content, and a file the start says it
// repaired holds its old one.
void checkStartAfter(const fs::path& folder, const Files& before, const Files& after) {
  VaskRun start = runVask(folder / "work", "~", {{"TMPDIR=" + (folder / "tmp").string()}});
  EXPECT_EQ(start.status, 0) << start.output;
  for (const auto& [name, content] : after) {
    std::optional<std::string> now = contentOf(folder / "work" / name);
    EXPECT_TRUE(now == before.at(name) || now == content) << name << " holds neither its old nor its new content "
                                                          << "after a start:\n"
                                                          << start.output;
    if (start.output.find("The last run was cut off while writing " + name + "; " + name +
                          " is back as it was before that run.\n") != std::string::npos) {
      EXPECT_EQ(now, before.at(name)) << name << " was said to be repaired";
    }
  }
}

std::vector<SweepCase> madeSweepCases() {
  const std::string large = pageOfLines((1 << 20) + 4000);  // more than the rewrite buffer
  const std::string longLine(300, 'L');
  const std::string older = pageOfLines(2000);
  const std::string m = kMarker;
  return {
      {"insert at the beginning, a file that fits and one that does not",
       chooseMethod(1) + typeText("T"),
       {{"a.txt", "a\nb\n"}, {"big.txt", large}},
       {{"a.txt", "T\na\nb\n\n" + m}, {"big.txt", "T\n" + large + "\n" + m}}},
      {"insert at the end",
       chooseMethod(2) + typeText("T"),
       {{"a.txt", "a\n"}, {"b.txt", "b\r\nc"}},
       {{"a.txt", "a\n\nT\n" + kAppendMarker}, {"b.txt", "b\r\nc\r\nT\r\n" + kAppendMarker}}},
      {"replace equal lines, the file shrinks",
       chooseReplace(longLine) + typeText("T"),
       {{"a.txt", "keep\n" + longLine + "\nkeep\n"}, {"b.txt", "nothing\n"}},
       {{"a.txt", "keep\nT\nkeep\n\n" + m}, {"b.txt", "nothing\n\n" + m}}},
      {"replace equal lines, the fragment from a file",
       chooseReplaceFromFile("frag.dat") + typeText("T"),
       {{"frag.dat", "X\n"}, {"a.txt", "a\nX\nb\n"}},
       {{"frag.dat", "X\n"}, {"a.txt", "a\nT\nb\n\n" + m}}},
      {"replace a region",
       chooseFromTo("X", "Y") + typeText("T"),
       {{"a.txt", "a\nX\nb\nY\nc\n"}},
       {{"a.txt", "a\nT\nY\nc\n\n" + m}}},
      {"replace files, longer, shorter and CR LF",
       chooseMethod(6) + typeText("T"),
       {{"a.txt", older}, {"b.txt", "x"}, {"c.txt", "p\r\nq\r\n"}},
       {{"a.txt", "T\n" + m}, {"b.txt", "T\r\n" + m}, {"c.txt", "T\r\n" + m}}},
      {"a tree: insert at the beginning, files at three depths, one that does not fit",
       typeDirectory("**/") + chooseMethod(1) + typeText("T"),
       {{"a.txt", "a\n"}, {"d/b.txt", "b\n"}, {"d/e/big.txt", large}, {"d/e/f/c.txt", "c\n"}},
       {{"a.txt", "T\na\n\n" + m},
        {"d/b.txt", "T\nb\n\n" + m},
        {"d/e/big.txt", "T\n" + large + "\n" + m},
        {"d/e/f/c.txt", "T\nc\n\n" + m}}},
      {"a tree: replace files",
       typeDirectory("d/**/") + chooseMethod(6) + typeText("T"),
       {{"d/a.txt", older}, {"d/e/b.txt", "x"}},
       {{"d/a.txt", "T\n" + m}, {"d/e/b.txt", "T\r\n" + m}}},
      {"chain, one file of the same name already there",
       chooseChain("n", "2") + typeText("T"),
       {{"n0.txt", std::nullopt}, {"n1.txt", older}, {"n2.txt", std::nullopt}},
       {{"n0.txt", "T\r\n" + m}, {"n1.txt", "T\r\n" + m}, {"n2.txt", "T\r\n" + m}}},
  };
}

// Each list of cases is made once: every test and every test name of its
// sweep looks it up, and listing the tests must stay quick.
const std::vector<SweepCase>& sweepCases() {
  static const std::vector<SweepCase> cases = madeSweepCases();
  return cases;
}

// A case's name in the letters, digits and underscores a test name may hold.
std::string testNameOf(std::string_view caseName) {
  std::string name;
  for (char c : caseName) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// The cases whose records hold every kind of entry: old content from memory
// and from the file, an old length, chain files created and written over.
std::vector<SweepCase> madeUndoSweepCases() {
  std::vector<SweepCase> cases;
  for (const SweepCase& c : sweepCases()) {
    const std::string name = c.name;
    if (name.starts_with("insert") || name.starts_with("replace files") || name.starts_with("chain"))
      cases.push_back(c);
  }
  return cases;
}

const std::vector<SweepCase>& undoSweepCases() {
  static const std::vector<SweepCase> cases = madeUndoSweepCases();
  return cases;
}

std::vector<SweepCase> madeTornSweepCases() {
  const std::string page = pageOfLines(3 * 4096 + 100);               // in memory
  const std::string large = pageOfLines((1 << 20) + 2 * 4096 + 100);  // streamed
  const std::string m = kMarker;
  auto withoutRegion = [](const std::string& content, const std::string& from, const std::string& to,
                          const std::string& text) {
    std::size_t begin = content.find(from), end = content.find(to);
    return content.substr(0, begin) + text + "\n" + content.substr(end) + "\n" + kMarker;
  };
  return {
      {"in memory, growing",
       chooseMethod(1) + typeText(std::string(5000, 'T')),
       {{"a.txt", page}, {"b.txt", "b\n"}},
       {{"a.txt", std::string(5000, 'T') + "\n" + page + "\n" + m}, {"b.txt", std::string(5000, 'T') + "\nb\n\n" + m}}},
      {"in memory, shrinking",
       chooseFromTo("line 3 of a page", "line 600 of a page") + typeText("T"),
       {{"a.txt", page}},
       {{"a.txt", withoutRegion(page, "line 3 of a page\n", "line 600 of a page\n", "T")}}},
      {"streamed, growing", chooseMethod(1) + typeText("T"), {{"a.txt", large}}, {{"a.txt", "T\n" + large + "\n" + m}}},
      {"streamed, shrinking",
       chooseFromTo("line 3 of a page", "line 400 of a page") + typeText("T"),
       {{"a.txt", large}},
       {{"a.txt", withoutRegion(large, "line 3 of a page\n", "line 400 of a page\n", "T")}}},
      {"replace files, shrinking", chooseMethod(6) + typeText("T"), {{"a.txt", page}}, {{"a.txt", "T\n" + m}}},
  };
}

const std::vector<SweepCase>& tornSweepCases() {
  static const std::vector<SweepCase> cases = madeTornSweepCases();
  return cases;
}

}  // namespace vask::testing
