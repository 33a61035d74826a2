#pragma once
// The sweeps of the fault-injecting vask (support/fault_shim.cpp): its runs,
// the cases they sweep, and the checks of what a failed, killed or torn call
// leaves.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vask_process.h"

namespace vask::testing {

inline const std::string kWriteError = "Error write file. Program terminated.";
inline const std::string kKeptIn = " is kept in:\n";

using Files = std::map<std::string, std::optional<std::string>>;  // nullopt: no such file

struct FaultyRun {
  VaskRun run;
  std::string log;
  std::string failedCall;  // empty when the fault was never reached
};

void writeFiles(const std::filesystem::path& folder, const Files& files);

// The faulty vask on folder/work as it is, its temporary folder folder/tmp,
// its log of calls folder/calls; fault as VASK_FAULT takes it, or none.
FaultyRun runFaultyHere(const std::filesystem::path& folder, const std::string& input, const std::string& fault,
                        const std::vector<std::string>& arguments = {});

// The same on a folder made anew with the files before, and no record.
FaultyRun runFaulty(const std::filesystem::path& folder, const Files& before, const std::string& input,
                    const std::string& fault);

std::optional<std::string> contentOf(const std::filesystem::path& path);

// The scratch file left in the folder, if any.
std::optional<std::filesystem::path> scratchIn(const std::filesystem::path& folder);

struct SweepCase {
  const char* name;
  std::string setup;
  Files before;
  Files after;
};

// What a failed or killed run left: every file old or new, or its new
// content in the scratch file the message names; nothing else left behind.
void checkOutcome(const std::filesystem::path& folder, const SweepCase& c, const FaultyRun& faulty, bool killed);

// One start of vask after a run or an undo that failed or was killed: every
// file then holds its old or its new content, and a file the start says it
// repaired holds its old one.
void checkStartAfter(const std::filesystem::path& folder, const Files& before, const Files& after);

// A case's name in the letters, digits and underscores a test name may hold.
std::string testNameOf(std::string_view caseName);

// The cases of the sweeps, each list made once.
const std::vector<SweepCase>& sweepCases();      // a run of each method, tree and chain
const std::vector<SweepCase>& undoSweepCases();  // those whose records hold every kind of entry
const std::vector<SweepCase>& tornSweepCases();  // files that grow and shrink, in memory and streamed

}  // namespace vask::testing
