// A real failure, or a SIGKILL, at each system call of a run, one call at a
// time (tests/support/fault_shim.cpp). Whatever the call, every file holds
// its complete old or new content, or the scratch file holds its new content;
// a failure never ends in "Now OK", and a file vask created is never left
// half written.
#include <gtest/gtest.h>
#include <cctype>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string kWriteError = "Error write file. Program terminated.";
const std::string kKeptIn = " is kept in:\n";

using Files = std::map<std::string, std::optional<std::string>>;  // nullopt: no such file

struct FaultyRun {
  VaskRun run;
  std::string log;
  std::string failedCall;  // empty when the fault was never reached
};

void writeFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, content] : files)
    if (content) writeFile(folder / name, *content);
}

// The faulty vask on the folder as it is; arguments: its command line.
FaultyRun runFaultyHere(const fs::path& folder, const std::string& input, const std::string& fault,
                        const std::vector<std::string>& arguments = {}) {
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

struct SweepCase {
  const char* name;
  std::string setup;
  Files before;
  Files after;
};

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

// One test per case and fault, so that each stays within the time a test is
// given under the sanitizers on a busy machine, and they run side by side.
class EveryCallFailingOrKilled : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(EveryCallFailingOrKilled, LeavesEveryFileWhole) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const SweepCase c = sweepCases().at(std::get<0>(GetParam()));
  const std::string what = std::get<1>(GetParam()) ? "kill" : std::to_string(EIO);
  SCOPED_TRACE(std::string(c.name) + ", " + what);
  ScratchFolder folder;
  for (int index = 0;; ++index) {
    ASSERT_LT(index, 400) << "the sweep does not end";
    SCOPED_TRACE("call " + std::to_string(index));
    FaultyRun faulty = runFaulty(folder.path(), c.before, c.setup + kRunAndQuit, std::to_string(index) + ":" + what);
    if (faulty.failedCall.empty()) {
      // Past the last call: the run went through untouched.
      EXPECT_EQ(faulty.run.status, 0);
      for (const auto& [name, after] : c.after) EXPECT_EQ(contentOf(folder.path() / "work" / name), after);
      break;
    }
    SCOPED_TRACE(faulty.failedCall);
    checkOutcome(folder.path(), c, faulty, what == "kill");
    checkStartAfter(folder.path(), c.before, c.after);
    if (::testing::Test::HasFailure()) return;
  }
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

std::string sweepCaseName(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
  return testNameOf(sweepCases().at(std::get<0>(info.param)).name) + (std::get<1>(info.param) ? "_kill" : "_EIO");
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryCallFailingOrKilled,
                         ::testing::Combine(::testing::Range<std::size_t>(0, sweepCases().size()), ::testing::Bool()),
                         sweepCaseName);

// The same sweep over an undo of each case's run: after a failure or a kill
// at any call of the undo and one start, every file holds its old or its new
// content.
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

// One test per case and fault, so that each stays within the time a test is
// given under the sanitizers, and they run side by side.
class EveryCallOfAnUndo : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(EveryCallOfAnUndo, FailingOrKilledLeavesEveryFileWhole) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const SweepCase c = undoSweepCases().at(std::get<0>(GetParam()));
  const bool kill = std::get<1>(GetParam());
  const std::string what = kill ? "kill" : std::to_string(EIO);
  SCOPED_TRACE(std::string(c.name) + ", " + what);
  ScratchFolder folder;
  for (int index = 0;; ++index) {
    ASSERT_LT(index, 400) << "the sweep does not end";
    SCOPED_TRACE("call " + std::to_string(index) + " of the undo");
    FaultyRun edit = runFaulty(folder.path(), c.before, c.setup + kRunAndQuit, "");
    ASSERT_EQ(edit.run.status, 0) << edit.run.output;
    FaultyRun faulty = runFaultyHere(folder.path(), "y\n", std::to_string(index) + ":" + what, {"--undo"});
    if (faulty.failedCall.empty()) {
      EXPECT_EQ(faulty.run.status, 0) << faulty.run.output;
      for (const auto& [name, content] : c.before) EXPECT_EQ(contentOf(folder.path() / "work" / name), content);
      break;
    }
    SCOPED_TRACE(faulty.failedCall);
    if (kill) {
      EXPECT_EQ(faulty.run.status, 128 + 9);
    }
    checkStartAfter(folder.path(), c.before, c.after);
    if (::testing::Test::HasFailure()) return;
  }
}

std::string undoSweepName(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
  return testNameOf(undoSweepCases().at(std::get<0>(info.param)).name) + (std::get<1>(info.param) ? "_kill" : "_EIO");
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryCallOfAnUndo,
                         ::testing::Combine(::testing::Range<std::size_t>(0, undoSweepCases().size()),
                                            ::testing::Bool()),
                         undoSweepName);

// A write cut short in mid-call at a page boundary, as the kernel may cut a
// large one, and the process killed there: at every boundary of every write
// of a run, of files that grow and files that shrink, in memory and streamed.
// After one start every file holds its old or its new content, and after an
// undo of what is left to take back, every file is as before the run.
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

class EveryWriteTorn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryWriteTorn, IsPutRightByTheNextStartAndTakenBackByAnUndo) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const SweepCase c = tornSweepCases().at(GetParam());
  SCOPED_TRACE(c.name);
  ScratchFolder folder;
  for (const std::string call : {"pwritev", "copy_file_range"}) {
    for (int index = 0;; ++index) {
      ASSERT_LT(index, 100) << "the sweep does not end";
      bool reached = false;
      // Every boundary of the first pages, then every 32nd: a streamed
      // file's write has hundreds.
      for (int boundary = 1;; boundary += boundary < 8 ? 1 : 32) {
        ASSERT_LT(boundary, 2000) << "the sweep does not end";
        SCOPED_TRACE(call + " " + std::to_string(index) + " torn at page boundary " + std::to_string(boundary));
        const std::string fault = std::to_string(index) + ":torn" + std::to_string(boundary) + ":" + call;
        FaultyRun faulty = runFaulty(folder.path(), c.before, c.setup + kRunAndQuit, fault);
        reached = !faulty.failedCall.empty();
        if (!reached || faulty.log.find(" fault\ntorn\n") == std::string::npos) break;
        EXPECT_EQ(faulty.run.status, 128 + 9);
        checkStartAfter(folder.path(), c.before, c.after);
        FaultyRun undo = runFaultyHere(folder.path(), "y\n", "", {"--undo"});
        for (const auto& [name, content] : c.before)
          EXPECT_EQ(contentOf(folder.path() / "work" / name), content) << name << " after the undo:\n"
                                                                       << undo.run.output;
        if (::testing::Test::HasFailure()) return;
      }
      if (!reached) break;
    }
  }
}

std::string tornCaseName(const ::testing::TestParamInfo<std::size_t>& info) {
  return testNameOf(tornSweepCases().at(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryWriteTorn, ::testing::Range<std::size_t>(0, tornSweepCases().size()),
                         tornCaseName);

// The start that repairs, itself killed, failing or torn at each of its
// calls, after a run or an undo killed at a call of its own: then a clean
// start finishes the repair, every file holds its old or its new content, an
// undo takes back what is left so that every file is as before the run, and
// a second undo finds nothing: the record is left consistent, with no
// scratch file beside it.
enum class CutOff { Run, Undo };

// The run, or an undo of a clean run, made with the fault.
FaultyRun cutOff(const fs::path& folder, const SweepCase& c, CutOff what, const std::string& fault) {
  if (what == CutOff::Run) return runFaulty(folder, c.before, c.setup + kRunAndQuit, fault);
  FaultyRun edit = runFaulty(folder, c.before, c.setup + kRunAndQuit, "");
  EXPECT_EQ(edit.run.status, 0) << edit.run.output;
  return runFaultyHere(folder, "y\n", fault, {"--undo"});
}

// The calls in a log of the fault shim that change a file, the record or the
// state folder, by name and in order, each run of calls of one name as one
// (the one that failed or was killed is not made). The start creates no
// file: one that made none left everything as it found it.
std::string changesIn(const std::string& log) {
  std::string calls;
  std::string_view last;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string_view call(log.data() + at, end - at);
    call.remove_prefix(call.find(' ') + 1);
    at = end + 1;
    const bool changes = call == "pwritev" || call == "copy_file_range" || call == "ftruncate" || call == "unlinkat" ||
                         call == "unlink" || call == "mkdirat" || call == "mkostemp";
    if (!changes || call == last) continue;
    calls += call;
    calls += ',';
    last = call;
  }
  return calls;
}

// The calls of the run (or the undo) at which a kill is followed by a
// repair: every call N whose start then changes things, in an order, that no
// earlier N's start changed. Two kills whose starts write, cut and remove
// alike leave those starts the same work (the same kind of entry in flight
// in the same state, the record cut at the same kind of place), so one of
// them stands for all, and the starts after it that read more or less
// before writing are left out: the nested sweep costs the sum of the starts'
// calls over a few kills, not over every call of the run.
std::vector<int> killsBeforeARepair(const fs::path& folder, const SweepCase& c, CutOff what) {
  std::set<std::string> seen;
  std::vector<int> kills;
  for (int index = 0; index < 400; ++index) {
    FaultyRun first = cutOff(folder, c, what, std::to_string(index) + ":kill");
    if (first.failedCall.empty()) return kills;
    FaultyRun start = runFaultyHere(folder, "~", "");
    if (seen.insert(changesIn(start.log)).second) kills.push_back(index);
  }
  ADD_FAILURE() << "the sweep does not end";
  return kills;
}

// The files of the state folder, by name, but for the file of the records'
// lock, which stays.
std::vector<std::string> stateFiles() {
  std::vector<std::string> names;
  const fs::path state = currentStateHome() / "vask";
  if (!fs::exists(state)) return names;
  for (const auto& entry : fs::directory_iterator(state))
    if (entry.path().filename() != "lock") names.push_back(entry.path().filename().string());
  return names;
}

// After the repairing start was cut off or failed: a clean start, then an undo.
void checkFinishedAndTakenBack(const fs::path& folder, const SweepCase& c) {
  checkStartAfter(folder, c.before, c.after);
  for (const std::string& name : stateFiles())
    EXPECT_FALSE(name.ends_with(".scratch")) << name << " was left beside the record by the start that repaired";
  VaskOptions options;
  options.environment = {"TMPDIR=" + (folder / "tmp").string()};
  options.arguments = {"--undo"};
  VaskRun undo = runVask(folder / "work", "y\n", options);
  EXPECT_EQ(undo.status, 0) << undo.output;
  for (const auto& [name, content] : c.before)
    EXPECT_EQ(contentOf(folder / "work" / name), content) << name << " after the undo:\n" << undo.output;
  // Stronger than a second undo's "Nothing to undo.", and one vask fewer
  // in a sweep of thousands: no record is left, nor anything beside it.
  EXPECT_TRUE(stateFiles().empty()) << "left in the state folder: " << stateFiles().front();
}

std::string cutOffName(CutOff what) { return what == CutOff::Run ? "after_a_run" : "after_an_undo"; }

// The cases of the undo sweep, but for the file larger than the buffer: a
// sweep of thousands of runs that each copy a MiB more does not fit the time
// a test is given under the sanitizers. The streamed file's repair, killed
// and torn, is swept by EveryWriteOfTheRepairTorn.
std::vector<SweepCase> madeRepairSweepCases() {
  std::vector<SweepCase> cases = undoSweepCases();
  for (SweepCase& c : cases) {
    if (c.before.erase("big.txt") == 0) continue;
    c.after.erase("big.txt");
    c.name = "insert at the beginning, a file that fits";
  }
  return cases;
}

const std::vector<SweepCase>& repairSweepCases() {
  static const std::vector<SweepCase> cases = madeRepairSweepCases();
  return cases;
}

// One test per case, cut-off step and fault, so that each stays within the
// time a test is given under the sanitizers, and they run side by side.
class EveryCallOfTheRepair : public ::testing::TestWithParam<std::tuple<std::size_t, CutOff, bool>> {};

TEST_P(EveryCallOfTheRepair, KilledOrFailingIsFinishedByTheNextStart) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const SweepCase c = repairSweepCases().at(std::get<0>(GetParam()));
  const CutOff what = std::get<1>(GetParam());
  const bool kill = std::get<2>(GetParam());
  SCOPED_TRACE(std::string(c.name) + ", " + cutOffName(what) + (kill ? ", the start killed" : ", the start failing"));
  ScratchFolder folder;
  for (int first : killsBeforeARepair(folder.path(), c, what)) {
    // Whether the folder holds what the kill left, and whether a start that
    // changed nothing has been followed through once: then the next one
    // that changes nothing needs neither the kill again nor the checks.
    bool asKilled = false, unchangedChecked = false;
    for (int index = 0;; ++index) {
      ASSERT_LT(index, 400) << "the sweep does not end";
      SCOPED_TRACE("killed at call " + std::to_string(first) + ", then the start at call " + std::to_string(index));
      if (!asKilled) {
        FaultyRun killed = cutOff(folder.path(), c, what, std::to_string(first) + ":kill");
        ASSERT_EQ(killed.run.status, 128 + 9) << killed.run.output;
      }
      FaultyRun start = runFaultyHere(folder.path(), "~", std::to_string(index) + ":" + (kill ? "kill" : "5"));
      if (start.failedCall.empty()) break;
      SCOPED_TRACE(start.failedCall);
      if (kill) {
        EXPECT_EQ(start.run.status, 128 + 9) << start.run.output;
      } else if (start.run.status != 0) {
        // A stop, with its message; a file the start cannot reach is said
        // instead, and the start goes on.
        EXPECT_EQ(start.run.status, 2) << start.run.output;
        EXPECT_TRUE(start.run.output.ends_with("Program terminated") ||
                    start.run.output.ends_with("Program terminated."))
            << start.run.output;
      }
      const bool changed = !changesIn(start.log).empty();
      asKilled = !changed;
      if (!changed && unchangedChecked) continue;
      unchangedChecked = unchangedChecked || !changed;
      checkFinishedAndTakenBack(folder.path(), c);
      asKilled = false;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

std::string repairSweepName(const ::testing::TestParamInfo<std::tuple<std::size_t, CutOff, bool>>& info) {
  return testNameOf(repairSweepCases().at(std::get<0>(info.param)).name) + "_" + cutOffName(std::get<1>(info.param)) +
         (std::get<2>(info.param) ? "_kill" : "_EIO");
}

// A kill after every case's run and undo. A failure after every run, and
// after the undo of the rewrites (in memory and streamed), whose start reads
// the most: the flight of the file in hand, the record, the scratch file.
// The undo of an append, of a file written over whole and of a chain file
// gives its start the same reads, of fewer bytes, and is left to the kills.
std::vector<std::tuple<std::size_t, CutOff, bool>> repairCases() {
  std::vector<std::tuple<std::size_t, CutOff, bool>> cases;
  const std::vector<SweepCase> sweep = repairSweepCases();
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    for (CutOff what : {CutOff::Run, CutOff::Undo}) cases.emplace_back(i, what, true);
    cases.emplace_back(i, CutOff::Run, false);
    if (std::string_view(sweep[i].name).starts_with("insert at the beginning"))
      cases.emplace_back(i, CutOff::Undo, false);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryCallOfTheRepair, ::testing::ValuesIn(repairCases()), repairSweepName);

// The repair's writes torn at every page boundary and the process killed
// there, after a run or an undo killed at a call of its own.
class EveryWriteOfTheRepairTorn : public ::testing::TestWithParam<std::tuple<std::size_t, CutOff>> {};

TEST_P(EveryWriteOfTheRepairTorn, IsFinishedByTheNextStart) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const SweepCase c = tornSweepCases().at(std::get<0>(GetParam()));
  const CutOff what = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(c.name) + ", " + cutOffName(what));
  ScratchFolder folder;
  for (int first : killsBeforeARepair(folder.path(), c, what)) {
    for (const std::string call : {"pwritev", "copy_file_range"}) {
      // Every write of the first eight, then every 32nd: the rebuild of a
      // streamed file copies each removed line back in a call of its own.
      for (int index = 0;; index += index < 8 ? 1 : 32) {
        ASSERT_LT(index, 2000) << "the sweep does not end";
        bool reached = false;
        // Every boundary of the first pages, then every 64th: a streamed
        // file's write has hundreds.
        for (int boundary = 1;; boundary += boundary < 8 ? 1 : 64) {
          ASSERT_LT(boundary, 2000) << "the sweep does not end";
          SCOPED_TRACE("killed at call " + std::to_string(first) + ", then the start's " + call + " " +
                       std::to_string(index) + " torn at page boundary " + std::to_string(boundary));
          FaultyRun killed = cutOff(folder.path(), c, what, std::to_string(first) + ":kill");
          ASSERT_EQ(killed.run.status, 128 + 9) << killed.run.output;
          const std::string fault = std::to_string(index) + ":torn" + std::to_string(boundary) + ":" + call;
          FaultyRun start = runFaultyHere(folder.path(), "~", fault);
          reached = !start.failedCall.empty();
          if (!reached || start.log.find(" fault\ntorn\n") == std::string::npos) break;
          EXPECT_EQ(start.run.status, 128 + 9) << start.run.output;
          checkFinishedAndTakenBack(folder.path(), c);
          if (::testing::Test::HasFailure()) return;
        }
        if (!reached) break;
      }
    }
  }
}

std::string tornRepairName(const ::testing::TestParamInfo<std::tuple<std::size_t, CutOff>>& info) {
  return testNameOf(tornSweepCases().at(std::get<0>(info.param)).name) + "_" + cutOffName(std::get<1>(info.param));
}

// After every run; after the undo of a streamed growing file and of one
// written over whole, whose starts write the most (from the scratch file
// beside the record, from the record). The undo of a file in memory is put
// right by the same write from the record as the one written over whole;
// that of a shrinking file reads each removed line back from the record in a
// call of its own, so a kill at any of those hundreds of calls leaves the
// same state as the first.
std::vector<std::tuple<std::size_t, CutOff>> tornRepairCases() {
  std::vector<std::tuple<std::size_t, CutOff>> cases;
  const std::vector<SweepCase> torn = tornSweepCases();
  for (std::size_t i = 0; i < torn.size(); ++i) {
    cases.emplace_back(i, CutOff::Run);
    const std::string_view name = torn[i].name;
    if (name.starts_with("streamed, growing") || name.starts_with("replace")) cases.emplace_back(i, CutOff::Undo);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryWriteOfTheRepairTorn, ::testing::ValuesIn(tornRepairCases()),
                         tornRepairName);

// On a network file system a write error can show only when the file is
// closed: that is a failed write like any other.
TEST(FaultInjection, FailedCloseOfAWrittenFileIsAFailedWrite) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  // How the output ends after the write-error message: SCRATCH stands for
  // the path of the scratch file, which then holds the new content.
  const std::string kScratchNamed = kKeptIn + "SCRATCH\n";
  const std::string kLeftToTheRecord =
      " may be partly written: its old content is kept in the record of this run, and "
      "the next start of vask puts it back unless it holds its whole new content.\n";
  struct Case {
    const char* name;
    std::string setup;
    Files before;
    std::string file;
    std::optional<std::string> left;  // what the file holds afterwards
    std::string ending;
  };
  const std::string m = kMarker;
  const Case cases[] = {
      {"insert at the beginning: left to the record",
       chooseMethod(1) + typeText("T"),
       {{"a.txt", "a\n"}},
       "a.txt",
       "T\na\n\n" + m,
       "\na.txt" + kLeftToTheRecord},
      {"insert at the end: cut back", chooseMethod(2) + typeText("T"), {{"a.txt", "a\n"}}, "a.txt", "a\n", ""},
      {"replace files",
       chooseMethod(6) + typeText("T"),
       {{"a.txt", "a\n"}},
       "a.txt",
       "T\n" + m,
       "\nThe complete new content of a.txt" + kScratchNamed},
      {"chain, a new file: removed", chooseChain("n", "0") + typeText("T"), {}, "n0.txt", std::nullopt, ""},
      {"chain, a file already there",
       chooseChain("n", "0") + typeText("T"),
       {{"n0.txt", "old\n"}},
       "n0.txt",
       "T\r\n" + m,
       "\nThe complete new content of n0.txt" + kScratchNamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), c.before, c.setup + kRunAndQuit, "0:" + std::to_string(EIO) + ":close");
    ASSERT_EQ(faulty.failedCall, "close");
    EXPECT_EQ(faulty.run.status, 2);
    EXPECT_EQ(contentOf(folder.path() / "work" / c.file), c.left);
    std::optional<fs::path> scratch = scratchIn(folder.path() / "tmp");
    std::string ending = c.ending;
    if (std::size_t at = ending.find("SCRATCH"); at != std::string::npos) {
      ASSERT_TRUE(scratch);
      ending.replace(at, 7, scratch->string());
      EXPECT_EQ(readFile(*scratch), *c.left);
    } else {
      EXPECT_FALSE(scratch);
    }
    EXPECT_TRUE(faulty.run.output.ends_with(kWriteError + ending)) << faulty.run.output;
  }
}

// A stop at a file's turn says, on a line of its own before the message, what
// failed on which file and why: "Error write file." alone does not tell a
// full disk from a full scratch folder, nor "Error open file." a refused lock.
TEST(FaultInjection, StopAtAFilesTurnSaysWhatFailedAndWhy) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  struct Case {
    const char* name;
    std::string setup;
    std::string fault;
    std::string line;  // TMP: the scratch folder
    std::string message;
  };
  const std::string kOpenError = "Error open file. Program terminated.";
  const std::string kReadError = "Error read file. Program terminated";
  const Case cases[] = {
      {"the lock refused", chooseMethod(1), "0:37:flock", "Cannot open a.txt for writing: No locks available",
       kOpenError},
      {"the append", chooseMethod(2), "1:28:pwritev", "Cannot write a.txt: No space left on device", kWriteError},
      {"the record full", chooseMethod(1), "0:28:pwritev",
       "Cannot write the record of this run in STATE: No space left on device", kWriteError},
      // "Replace files" puts its text in the scratch file after the record.
      {"the scratch folder full", chooseMethod(6), "1:28:pwritev",
       "The scratch file in TMP is full: No space left on device", kWriteError},
      {"the scratch file not written", chooseMethod(6), "1:5:pwritev",
       "Cannot write the scratch file in TMP: Input/output error", kWriteError},
      // A file that fits the room it has is written over in one go, straight
      // from memory: after a failure there its old content is written back.
      {"the write-over", chooseMethod(1), "1:28:pwritev", "Cannot write a.txt: No space left on device",
       kWriteError + "\na.txt is back as it was before this run.\n"},
      {"the read", chooseMethod(1), "0:5:pread", "Cannot read a.txt: Input/output error", kReadError},
      {"a chain file not made", chooseChain("n", "0"), "7:24:openat",
       "Cannot create the chain file n0.txt: Too many open files", "Error open file. Program terminated"},
      {"a chain file not written", chooseChain("n", "0"), "3:28:pwritev",
       "Cannot write n0.txt: No space left on device", kWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), {{"a.txt", "a\n"}}, c.setup + typeText("T") + kRunAndQuit, c.fault);
    std::string line = c.line;
    if (std::size_t at = line.find("TMP"); at != std::string::npos)
      line.replace(at, 3, (folder.path() / "tmp").string());
    if (std::size_t at = line.find("STATE"); at != std::string::npos)
      line.replace(at, 5, (currentStateHome() / "vask").string());
    EXPECT_EQ(faulty.run.status, 2);
    // On a line of its own: after a line end, or for a chain file on the line
    // the chain began for it (after a carriage return).
    const std::size_t at = faulty.run.output.find(line + "\n" + c.message);
    ASSERT_NE(at, std::string::npos) << faulty.run.output;
    EXPECT_TRUE(at > 0 && (faulty.run.output[at - 1] == '\n' || faulty.run.output[at - 1] == '\r'))
        << faulty.run.output;
    EXPECT_TRUE(faulty.run.output.ends_with(c.message)) << faulty.run.output;
    EXPECT_EQ(contentOf(folder.path() / "work" / "a.txt"), "a\n");
    EXPECT_FALSE(fs::exists(folder.path() / "work" / "n0.txt"));
  }
  // A file partly written: the line, then the message naming the scratch file.
  ScratchFolder folder;
  FaultyRun faulty =
      runFaulty(folder.path(), {{"a.txt", "a\n"}}, chooseMethod(6) + typeText("T") + kRunAndQuit, "0:5:close");
  EXPECT_NE(faulty.run.output.find("\nWorking on a.txt\nCannot write a.txt: Input/output error\n" + kWriteError +
                                   "\nThe complete new content of a.txt" + kKeptIn),
            std::string::npos)
      << faulty.run.output;
}

// A file that fits in the rewrite buffer costs one read and two writes: its
// old content to the record, its new content over the file from memory; the
// scratch file is not written.
TEST(FaultInjection, FileThatFitsIsReadOnceAndWrittenFromMemory) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const std::string page = pageOfLines(200 * 1024);
  for (const std::string& setup :
       {chooseMethod(1), chooseReplace("line 7 of a page"), chooseFromTo("line 7 of a page", "line 9 of a page")}) {
    SCOPED_TRACE(setup);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), {{"a.txt", page}}, setup + typeText("T") + kRunAndQuit, "");
    EXPECT_EQ(faulty.run.status, 0);
    auto count = [&](const std::string& call) {
      std::size_t n = 0;
      for (std::size_t at = faulty.log.find(" " + call + "\n"); at != std::string::npos;
           at = faulty.log.find(" " + call + "\n", at + 1))
        ++n;
      return n;
    };
    // The check's look at its first four bytes, then the whole file once.
    EXPECT_EQ(count("pread"), 2u) << faulty.log;
    EXPECT_EQ(count("copy_file_range"), 0u) << faulty.log;
    // The old content to the record, the new one over the file, and the
    // record's end once the run is over.
    EXPECT_EQ(count("pwritev"), 3u) << faulty.log;
  }
}

// Memory running out at any allocation of a run (and staying out, as under a
// tight ulimit -v) is a stop like any failure: the output so far is shown,
// every file is whole and the scratch file is removed.
TEST(FaultInjection, RunningOutOfMemoryStopsWithAWord) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build's operator new");
  const std::string kOutOfMemory = "\nOut of memory. Program terminated.";
  const int kFiles = 12;
  const std::string page = pageOfLines(3000);
  const std::string edited = "T\n" + page + "\n" + kMarker;
  bool completed = false;
  for (int first = 0; !completed; ++first) {
    ASSERT_LT(first, 5000) << "the sweep does not end";
    SCOPED_TRACE("allocation " + std::to_string(first));
    ScratchFolder folder;
    fs::create_directories(folder.path() / "tmp");
    for (int n = 0; n < kFiles; ++n) writeFile(folder.path() / ("p" + std::to_string(n) + ".txt"), page);
    VaskOptions options;
    options.binary = VASK_FAULTY_BINARY;
    options.environment = {"TMPDIR=" + (folder.path() / "tmp").string(), "VASK_FAULT_MEMORY=" + std::to_string(first)};
    VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, options);
    completed = run.output.find("Now OK") != std::string::npos;
    if (!completed) {
      ASSERT_EQ(run.status, 2) << run.output;
      ASSERT_TRUE(run.output.ends_with(kOutOfMemory)) << run.output;
    }
    for (int n = 0; n < kFiles; ++n) {
      const std::string name = "p" + std::to_string(n) + ".txt";
      const std::string content = readFile(folder.path() / name);
      ASSERT_TRUE(content == page || content == edited) << name << " is half written";
      // Its progress line was not lost in the output buffer.
      if (content == edited) {
        ASSERT_NE(run.output.find("Working on " + name), std::string::npos) << run.output;
      }
    }
    ASSERT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// Ctrl-C while every file is checked, before the first edit: the run ends
// there, every file untouched, none announced.
TEST(FaultInjection, CtrlCDuringTheCheckEditsNothing) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  struct Case {
    const char* name;
    int checkedFile;  // the check of this file (of ten) is when Ctrl-C comes
  };
  const Case cases[] = {
      {"in the middle of the check", 3},
      {"at the last file's check, just before the first edit", 9},
  };
  Files before;
  for (int n = 0; n < 10; ++n) before["f" + std::to_string(n) + ".txt"] = "x\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    FaultyRun faulty = runFaulty(folder.path(), before, chooseMethod(2) + typeText("T") + kRunAndQuit,
                                 std::to_string(c.checkedFile) + ":sigint:fstat");
    EXPECT_EQ(faulty.failedCall, "fstat") << faulty.log;
    EXPECT_EQ(faulty.run.status, 130);
    EXPECT_TRUE(faulty.run.output.ends_with("(y/n)? \nInterrupted. Program terminated.")) << faulty.run.output;
    for (const auto& [name, content] : before) EXPECT_EQ(contentOf(folder.path() / "work" / name), content) << name;
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp")) << "the scratch file was left behind";
  }
}

// The shipped vask is linked without the shim: the variable means nothing to it.
TEST(FaultInjection, ShippedVaskHasNoHook) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  VaskRun run = runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit, {{"VASK_FAULT=0:kill"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "T\na\n\n" + kMarker);
}

}  // namespace
}  // namespace vask::testing
