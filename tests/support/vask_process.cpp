/*
 * Runs vask as a child process for the tests. It builds the command and environment, either
 * directly or through Wine and a launcher, wires pipes to the standard streams, and collects
 * output and exit status, with an optional kill deadline. ScratchFolder makes a folder per test
 * and a state home beside it, publishing the state home in stateHomeOfTest so that commandFor and
 * currentStateHome point runs at it until the folder goes. Helpers read and write files and trees,
 * mount a tmpfs, run shell commands and list run records.
 */
#include "tests/support/vask_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/reading.h"
#include "tests/support/waiting.h"

namespace vask::testing {
namespace fs = std::filesystem;

int statusOf(int waitStatus) {
  // For example, a child killed by SIGKILL gives 137; a status that is neither an exit nor a
  // signal gives -1.
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

std::string windowsPath(const fs::path& path) {
  // The path is made absolute and its slashes turned into backslashes; for example, /tmp/a becomes
  // Z:\tmp\a.
  std::string windows = "Z:" + fs::absolute(path).string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

namespace {

// Set by ScratchFolder's constructor and cleared by its destructor; while it is empty, commandFor
// adds no state variables.
fs::path stateHomeOfTest;

bool namesVariable(const std::vector<std::string>& environment, const std::string& prefix) {
  // Prefixes include the '=', so "TMP=" does not match "TMPDIR=".
  for (const std::string& entry : environment)
    if (entry.starts_with(prefix)) return true;
  return false;
}

// The command that runs vask with the options' arguments. Under Wine it goes
// through the launcher, which sets TMP and TEMP (for TMPDIR) where Wine would
// otherwise drop them.
std::vector<std::string> commandFor(const VaskOptions& options, std::vector<std::string>& environment) {
  std::vector<std::string> command;
  environment.clear();
  std::vector<std::string> given = options.environment;
  if (!stateHomeOfTest.empty()) {
    fs::path home = stateHomeOfTest;
    // Each other user gets a subfolder owned by that user id as both uid and gid; a failed chown
    // aborts the tests.
    if (options.userId >= 0) {
      // Another user keeps a state folder of their own, as on any machine.
      home /= "user-" + std::to_string(options.userId);
      fs::create_directories(home);
      if (chown(home.c_str(), static_cast<uid_t>(options.userId), static_cast<gid_t>(options.userId)) != 0)
        std::abort();
    }
    // A value the caller gave wins over the test's own.
    if (!namesVariable(given, "XDG_STATE_HOME=")) given.push_back("XDG_STATE_HOME=" + home.string());
    if (kUnderWine && !namesVariable(given, "LOCALAPPDATA="))
      given.push_back("LOCALAPPDATA=" + windowsPath(stateHomeOfTest));
  }
  if (kUnderWine) {
    command = {VASK_WINE, VASK_LAUNCHER};
    for (const std::string& entry : given) {
      // Under Wine, TMPDIR and LOCALAPPDATA become arguments to the launcher, while every other
      // entry goes into the child's environment.
      if (entry.starts_with("TMPDIR=")) {
        std::string folder = windowsPath(entry.substr(7));
        command.push_back("TMP=" + folder);
        command.push_back("TEMP=" + folder);
      } else if (entry.starts_with("LOCALAPPDATA=")) {
        command.push_back(entry);  // set by the launcher, where Wine keeps its own
      } else {
        environment.push_back(entry);
      }
    }
    // The "--" ends the launcher's settings, and vask's Windows path follows.
    command.push_back("--");
    command.push_back(windowsPath(VASK_BINARY));
  } else {
    command = {options.binary.empty() ? std::string(VASK_BINARY) : options.binary};
    environment = given;
  }
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  return command;
}

std::string withLineFeeds(std::string text) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  text.resize(kept);
  return text;
}

std::string readAll(int descriptor) {
  std::string content;
  char chunk[65536];
  for (;;) {
    // Reads until end or error, then closes the descriptor, which the caller must not use again.
    ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got <= 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  close(descriptor);
  return content;
}

}  // namespace

RunningVask startVask(const fs::path& folder, const VaskOptions& options) {
  int input[2], output[2], errors[2] = {-1, -1};
  // O_CLOEXEC keeps the unused pipe ends out of vask; the copies dup2 makes onto 0, 1 and 2 lose
  // the flag and survive exec.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) std::abort();
  if (options.captureErrors && pipe2(errors, O_CLOEXEC) != 0) std::abort();
  std::vector<std::string> environment;
  std::vector<std::string> command = commandFor(options, environment);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The child's environment is made here: between fork and exec a child of a
  // test with threads may not allocate (another thread may have held the
  // allocator's lock at the fork), as putenv can.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  for (char** inherited = environ; *inherited != nullptr; ++inherited) {
    // An inherited variable is dropped when an entry names it followed by '=', so setting PATH
    // does not hide PATHX. Overrides come first in envp.
    const std::string_view name(*inherited, std::strcspn(*inherited, "="));
    bool overridden = false;
    for (const std::string& entry : environment)
      overridden = overridden || (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                                  entry[name.size()] == '=');
    if (!overridden) envp.push_back(*inherited);
  }
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the key pause returns at once
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    if (errors[1] >= 0) dup2(errors[1], STDERR_FILENO);
    auto reopen = [](const std::string& path, int flags, int descriptor) {
      int opened = open(path.c_str(), flags);
      if (opened < 0 || dup2(opened, descriptor) < 0) _exit(124);
      close(opened);
    };
    // These redirections come after the pipe dup2 calls, so a named file replaces the pipe.
    if (!options.inputFrom.empty()) reopen(options.inputFrom, options.inputFlags, STDIN_FILENO);
    if (!options.outputTo.empty()) reopen(options.outputTo, O_WRONLY, STDOUT_FILENO);
    // Closed after every dup2, so these descriptors stay closed at exec.
    for (int descriptor : options.closedDescriptors) close(descriptor);
    if (chdir(folder.c_str()) != 0) _exit(127);
    // Exit codes 124 through 127 tell which step in the child failed.
    if (options.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.userId >= 0) {
      gid_t group = static_cast<gid_t>(options.userId);
      // Groups and gid are set before uid, since after setuid the process could no longer change
      // them.
      if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(static_cast<uid_t>(options.userId)) != 0)
        _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  if (errors[1] >= 0) close(errors[1]);
  // With SIGPIPE ignored, writing to a vask that has closed its input fails with an error instead
  // of ending the test.
  signal(SIGPIPE, SIG_IGN);
  return {pid, input[1], output[0], errors[0], options.killAfterSeconds};
}

VaskRun finishVask(RunningVask& running) {
  // Closing the test's copy of the input pipe lets vask see end-of-input once the writer helper is
  // done too.
  if (running.inputFd >= 0) close(running.inputFd);
  running.inputFd = -1;
  VaskRun run;
  using Clock = std::chrono::steady_clock;
  // A killAfterSeconds of zero or less means a blocking poll and no deadline.
  const bool limited = running.killAfterSeconds > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(running.killAfterSeconds);
  auto pastDeadline = [&] {
    if (!limited || Clock::now() < deadline) return false;
    kill(running.pid, SIGKILL);
    return true;
  };
  char chunk[65536];
  for (;;) {
    pollfd watched{running.outputFd, POLLIN, 0};
    // The 100 ms timeout only gives pastDeadline a chance to run; once the kill is sent, reading
    // stops without draining.
    if (poll(&watched, 1, limited ? 100 : -1) == 0) {
      if (pastDeadline()) break;
      continue;
    }
    ssize_t got = read(running.outputFd, chunk, sizeof chunk);
    if (got <= 0) break;
    run.output.append(chunk, static_cast<std::size_t>(got));
  }
  close(running.outputFd);
  // Standard error is written only by the short runs that capture it.
  if (running.errorFd >= 0) run.errors = readAll(running.errorFd);
  if (kUnderWine) {
    run.output = withLineFeeds(run.output);
    run.errors = withLineFeeds(run.errors);
  }
  int waitStatus = 0;
  // When limited, the wait polls, so a child that closed its output but has not exited can still
  // be killed at the deadline.
  while (waitpid(running.pid, &waitStatus, limited ? WNOHANG : 0) == 0) {
    pastDeadline();
    usleep(20 * 1000);
  }
  run.status = statusOf(waitStatus);
  return run;
}

VaskRun runVask(const fs::path& folder, const std::string& input, const VaskOptions& options) {
  RunningVask running = startVask(folder, options);
  // Written from a helper process so that a vask that stops reading early
  // cannot block the test, and large scripts do not fill the pipe.
  pid_t writer = fork();
  if (writer == 0) {
    // The writer needs only the input end.
    close(running.outputFd);
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t wrote = write(running.inputFd, input.data() + done, input.size() - done);
      // A failed write, for example once vask has closed its input, ends the writer quietly.
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    _exit(0);
  }
  VaskRun run = finishVask(running);
  // The writer is reaped only after vask has been, so neither can block the other.
  waitpid(writer, nullptr, 0);
  return run;
}

std::string readFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  // Parent folders are created, and binary mode keeps line ends as written.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::map<std::string, std::string> readTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // Symlinks are recorded by target and not followed, folders as "name/" with no content, and
  // other kinds of entry are skipped.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[relative + "/"] = "";
    } else if (entry.is_regular_file()) {
      tree[relative] = readFile(entry.path());
    }
  }
  return tree;
}

TmpfsMount::TmpfsMount(const fs::path& path, std::size_t bytes) : path_(path) {
  fs::create_directories(path);
  std::string size = "size=" + std::to_string(bytes);
  // Mounting needs the privilege to do so; mounted_ records whether it worked so the destructor
  // unmounts only its own mount.
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH detaches the mount even while something still uses it.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

ScratchFolder::ScratchFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const char* base = std::getenv("VASK_TEST_TMP");
  // Unique per run, so two checkouts (or two builds) testing at once never
  // share a folder.
  fs::path parent = fs::path(base ? base : fs::temp_directory_path().string()) / "vask-tests";
  fs::create_directories(parent);
  std::string pattern = (parent / (name + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder under " + parent.string());
  path_ = pattern;
  // Open to the other users some tests run vask as, as a plain mkdir would be.
  fs::permissions(path_, fs::perms(0755));
  // The state home is a sibling folder, so reading the scratch folder's tree never sees the
  // records.
  stateHome_ = path_.string() + ".state";
  fs::create_directories(stateHome_);
  stateHomeOfTest = stateHome_;
}

ScratchFolder::~ScratchFolder() {
  // The shared path is cleared only if it still belongs to this folder.
  if (stateHomeOfTest == stateHome_) stateHomeOfTest.clear();
  if (::testing::Test::HasFailure()) {
    std::cerr << "kept for inspection: " << path_ << " (records in " << stateHome_ << ")\n";
  } else {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::remove_all(stateHome_, ignored);
  }
}

const fs::path& currentStateHome() { return stateHomeOfTest; }

std::string readUntil(RunningVask& running, const std::string& text) {
  // Returns whatever arrived, even when text never did.
  std::string seen;
  readUntilArrived(running.outputFd, seen,
                   [&](const std::string& soFar) { return soFar.find(text) != std::string::npos; });
  return seen;
}

void writeInput(RunningVask& running, const std::string& input) {
  // A failed ASSERT returns from this function only, not from the calling test.
  ASSERT_EQ(write(running.inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
}

int runShell(const std::string& command) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // setsid detaches the shell from the test's terminal. Interrupted waits are retried, and a
    // failed fork or wait gives -1.
    setsid();
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0)
    if (errno != EINTR) return -1;
  return statusOf(waitStatus);
}

std::vector<fs::path> recordsIn(const fs::path& stateHome) {
  std::vector<fs::path> records;
  if (!fs::exists(stateHome / "vask")) return records;
  // Only run-*.record files directly under stateHome/vask are listed, sorted by path, so in name
  // order.
  for (const fs::directory_entry& entry : fs::directory_iterator(stateHome / "vask"))
    if (entry.path().filename().string().starts_with("run-") && entry.path().extension() == ".record")
      records.push_back(entry.path());
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace vask::testing
