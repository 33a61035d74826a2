// The start that repairs a run or an undo cut off, itself killed, failing
// or torn at each of its calls (tests/support/fault_shim.cpp).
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

#include "tests/support/fault_sweep.h"
#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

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

}  // namespace
}  // namespace vask::testing
