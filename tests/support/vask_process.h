#pragma once
// Runs the built vask as a user would run it from a script: in a folder of its
// own, with scripted standard input and no controlling terminal.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vask::testing {

// The same tests run against vask.exe under Wine (VASK_UNDER_WINE is 1 in that
// build). Output is then compared with CR LF taken as LF, and the tests that
// need a POSIX system are skipped, saying why.
inline constexpr bool kUnderWine = VASK_UNDER_WINE != 0;
#define VASK_SKIP_UNDER_WINE(why) \
  if (::vask::testing::kUnderWine) GTEST_SKIP() << "not under Wine: needs a POSIX system (" why ")"

// The Windows spelling of a path of this machine, as Wine maps it (drive Z:).
std::string windowsPath(const std::filesystem::path& path);

struct VaskRun {
  std::string output;  // standard output, byte for byte (CR LF as LF under Wine)
  std::string errors;  // standard error, when captured
  int status = -1;     // exit status, or 128 + signal number
};

struct VaskOptions {
  std::vector<std::string> environment;     // extra NAME=value entries
  std::vector<std::string> arguments{};     // command-line arguments
  bool captureErrors = false;               // standard error into VaskRun::errors
  int userId = -1;                          // run as this user (needs root)
  std::vector<int> closedDescriptors = {};  // standard descriptors vask starts with closed
  int killAfterSeconds = 0;                 // a vask that hangs is killed (status 137); 0: never
  std::string binary = {};                  // another build of vask (the fault-injecting one)
  long long fileSizeLimit = -1;             // RLIMIT_FSIZE in bytes (ulimit -f); -1: unchanged
  std::string inputFrom = {};               // standard input opened from this path (inputFlags), not the script
  int inputFlags = 0;                       // O_RDONLY
  std::string outputTo = {};                // standard output opened on this path, not captured
};

// A status from waitpid as a shell gives it: the exit status, or 128 + signal number.
int statusOf(int waitStatus);

VaskRun runVask(const std::filesystem::path& folder, const std::string& input, const VaskOptions& options = {});

// A started vask whose standard input stays open, for tests that act while it runs.
struct RunningVask {
  int pid = -1;
  int inputFd = -1;
  int outputFd = -1;
  int errorFd = -1;
  int killAfterSeconds = 0;
};
RunningVask startVask(const std::filesystem::path& folder, const VaskOptions& options = {});
// Closes the input, collects all output and the status.
VaskRun finishVask(RunningVask& running);
// What a running vask writes until it has written text (or kPatience has
// passed, or it has ended); and the input typed to it.
std::string readUntil(RunningVask& running, const std::string& text);
void writeInput(RunningVask& running, const std::string& input);

// A shell command (a script, a tool that sets a test up), run like every vask
// the tests start: in a session of its own, without the terminal the tests
// were started from, so that no key pause can wait at it. Its exit status, or
// 128 + signal number.
int runShell(const std::string& command);

std::string readFile(const std::filesystem::path& path);
// The records of runs kept in a state home (its folder vask/), oldest first.
std::vector<std::filesystem::path> recordsIn(const std::filesystem::path& stateHome);
void writeFile(const std::filesystem::path& path, const std::string& content);

// Every regular file below root, by relative path, with its content; folders
// appear as "path/" with an empty content.
std::map<std::string, std::string> readTree(const std::filesystem::path& root);

// A small tmpfs mounted at path for the life of the object, so a disk can
// really fill up. mounted() is false where mounting is not allowed.
class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& path, std::size_t bytes);
  ~TmpfsMount();
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

// A fresh folder under the test temp area, named after the running test.
// Removed when the test passes, kept (and its path printed) when it fails.
// Beside it, the state folder that every vask the test runs is given
// (XDG_STATE_HOME; LOCALAPPDATA under Wine), unless the test names its own,
// so that no test sees another's record and a developer's own is never touched.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  // Where the runs of this test keep their records (a folder vask/ inside it).
  const std::filesystem::path& stateHome() const { return stateHome_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path stateHome_;
};

// The state home of the test's newest ScratchFolder, given to every run.
const std::filesystem::path& currentStateHome();

}  // namespace vask::testing
