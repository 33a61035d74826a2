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

#include "tests/support/fault_sweep.h"
#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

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

std::string sweepCaseName(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
  return testNameOf(sweepCases().at(std::get<0>(info.param)).name) + (std::get<1>(info.param) ? "_kill" : "_EIO");
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, EveryCallFailingOrKilled,
                         ::testing::Combine(::testing::Range<std::size_t>(0, sweepCases().size()), ::testing::Bool()),
                         sweepCaseName);

// The same sweep over an undo of each case's run: after a failure or a kill
// at any call of the undo and one start, every file holds its old or its new
// content.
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

}  // namespace
}  // namespace vask::testing
