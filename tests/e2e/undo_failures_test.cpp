// An undo that cannot put every file back: a file that cannot be written, a
// chain file that cannot be removed, a read or a write of the record that
// fails. Each is named with the system's reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

VaskRun undo(const fs::path& folder, const std::string& answer) {
  VaskOptions options;
  options.arguments = {"--undo"};
  return runVask(folder, answer, options);
}

// Files of every kind the undo must restore byte for byte.

// A file that cannot be written now does not keep the others from being put
// back: it is named with the reason, and stays in the record on a no.
TEST(Undo, AFileThatCannotBeWrittenIsNamedAndTheOthersArePutBack) {
  VASK_SKIP_UNDER_WINE("the reason is worded by the system");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  writeFile(folder.path() / "b.txt", "b\n");
  ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
  // Even root cannot write a folder that took the file's name.
  fs::remove(folder.path() / "b.txt");
  fs::create_directory(folder.path() / "b.txt");
  VaskRun run = undo(folder.path(), "y\nn\n");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\nPut back a.txt\nNot put back now: b.txt cannot be opened: Is a directory;"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
}

TEST(Undo, AChainFileThatCannotBeRemovedIsNamedAndTriedAgain) {
  VASK_SKIP_UNDER_WINE("the fault shim");
  ScratchFolder folder;
  ASSERT_EQ(runVask(folder.path(), chooseChain("n", "1") + typeText("T") + kRunAndQuit).status, 0);
  // The first removal fails as in a folder made immutable since the run.
  VaskOptions failing{.environment = {"VASK_FAULT=0:1:unlink"}, .arguments = {"--undo"}};
  failing.binary = VASK_FAULTY_BINARY;
  VaskRun run = runVask(folder.path(), "y\n", failing);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(
      run.output.ends_with("\nNot put back now: n0.txt cannot be removed: Operation not permitted; the next "
                           "vask --undo tries again\nRemoved n1.txt\n1 file of that run is not put back: n0.txt.\n"
                           "Leave it as it is for good, and go on to the run before (y/n)? n\nIt stays in the "
                           "record of that run: the next vask --undo tries again.\n"))
      << run.output;
  EXPECT_EQ(readTree(folder.path()),
            (std::map<std::string, std::string>{{"n0.txt", readFile(folder.path() / "n0.txt")}}));
  run = undo(folder.path(), "y\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("created 1 file.\nIts method \"Create chain of files\".\nIts 1 file:\n  n0.txt\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(readTree(folder.path()).empty());
  EXPECT_EQ(undo(folder.path(), "y\n").output, "Nothing to undo.\n");
}

// Every read and every write of an undo failing in turn: a failure is said
// with what failed, its name and the system's reason, and ends with status 2;
// an undo that ends with status 0 has put every file back.
TEST(Undo, EachFailedReadOrWriteIsNamedWithItsReason) {
  VASK_SKIP_UNDER_WINE("the fault shim");
  // A read of the record's last bytes, to end it, fails as the update of the
  // record it is.
  const struct {
    const char* call;
    int error;
    std::vector<std::string> stops;
  } calls[] = {
      {"pread", EIO, {"Error read file. Program terminated", "Error write file. Program terminated."}},
      {"pwritev", ENOSPC, {"Error write file. Program terminated."}},
  };
  for (const auto& call : calls) {
    for (int index = 0;; ++index) {
      SCOPED_TRACE(std::string(call.call) + " " + std::to_string(index));
      ScratchFolder folder;
      writeFile(folder.path() / "a.txt", "a\n");
      writeFile(folder.path() / "b.txt", "b\n");
      ASSERT_EQ(runVask(folder.path(), chooseMethod(1) + typeText("T") + kRunAndQuit).status, 0);
      const std::string fault = std::to_string(index) + ":" + std::to_string(call.error) + ":" + call.call;
      VaskOptions failing{.environment = {"VASK_FAULT=" + fault, "VASK_FAULT_LOG=" + (folder.path() / "log").string()},
                          .arguments = {"--undo"}};
      failing.binary = VASK_FAULTY_BINARY;
      VaskRun run = runVask(folder.path(), "y\n", failing);
      if (readFile(folder.path() / "log").find(" fault\n") == std::string::npos) break;
      fs::remove(folder.path() / "log");
      if (run.status == 0) {
        EXPECT_EQ(readTree(folder.path()), (std::map<std::string, std::string>{{"a.txt", "a\n"}, {"b.txt", "b\n"}}));
        continue;
      }
      EXPECT_EQ(run.status, 2) << run.output;
      std::size_t stop = std::string::npos;
      for (const std::string& text : call.stops) stop = std::min(stop, run.output.find(text));
      ASSERT_NE(stop, std::string::npos) << run.output;
      const std::size_t line = run.output.rfind("\nCannot ", stop);
      ASSERT_NE(line, std::string::npos) << run.output;
      const std::string said = run.output.substr(line, stop - line);
      EXPECT_NE(said.find(call.error == EIO ? ": Input/output error\n" : ": No space left on device\n"),
                std::string::npos)
          << said;
    }
  }
}

}  // namespace
}  // namespace vask::testing
