// Linked only into the test executable vask_faulty, around the system calls
// vask makes on files (-Wl,--wrap): makes one chosen call fail for real, with
// a chosen errno, or kills the process with SIGKILL just before it.
//
//   VASK_FAULT=N:WHAT[:CALL]   the Nth call (from 0) of CALL, or of all of
//                              them, fails with errno WHAT (a number) or,
//                              when WHAT is "kill", is never made: SIGKILL;
//                              when WHAT is "sigint", SIGINT is raised just
//                              before it and the call is then made as usual,
//                              as when Ctrl-C is typed at that moment.
//                              When WHAT is "tornK", the call (a pwritev or
//                              copy_file_range) writes only its bytes up to
//                              the Kth page boundary of the file after its
//                              offset, as the kernel may cut a write short,
//                              and the process is then killed: SIGKILL. A
//                              call that ends before that boundary is made
//                              whole, and the log says so.
//   VASK_FAULT_LOG=path        one line per call: "N name", and "N name fault"
//                              for the one that failed; "torn" or "whole"
//                              after it for a call asked to be torn.
//
//   VASK_OTHER_WRITER=WHEN:NAME  another program, which takes no lock, adds
//                              a line "written by another program, ..." to the
//                              file named NAME (its last path component):
//                              WHEN is "after-read", just after vask's first
//                              read of it under its lock (not the check's
//                              look at its first bytes), "after-create", just after vask
//                              has created it, or "after-write", just after
//                              vask's first write to it (while vask writes
//                              its new content over it).
//
//   VASK_SLOW=CALL:MILLISECONDS  every call of CALL takes that much longer,
//                              as on a slow share or disk, so that a step of
//                              a run lasts long enough to be watched.
//
//   VASK_FAULT_MEMORY=N          memory runs out at the Nth allocation
//                              (fault_memory.cpp).
//
// Reads of standard input are not counted, so a sweep over N is the same
// from run to run.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_openat(int folder, const char* path, int flags, ...);
int __real_fstatat(int folder, const char* path, struct stat* status, int flags);
int __real_faccessat(int folder, const char* path, int mode, int flags);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t __real_pwritev(int fd, const iovec* vectors, int count, off_t offset);
int __real_ftruncate(int fd, off_t length);
int __real_close(int fd);
int __real_fstat(int fd, struct stat* status);
ssize_t __real_copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t length, unsigned flags);
int __real_flock(int fd, int operation);
int __real_mkostemp(char* name, int flags);
int __real_unlink(const char* path);
int __real_unlinkat(int folder, const char* path, int flags);
int __real_mkdirat(int folder, const char* path, mode_t mode);
iconv_t __real_iconv_open(const char* to, const char* from);
}

namespace {

struct Plan {
  bool loaded = false;
  long index = -1;
  bool kill = false;
  bool interrupt = false;
  long tornPage = 0;  // tear the call at this page boundary after its offset
  int error = 0;
  std::string call;  // empty: every call counts
  int logDescriptor = -1;
  std::string otherWriterWhen;  // "after-read" or "after-create"
  std::string otherWriterName;
  bool otherWriterDone = false;
  std::string slowCall;
  long slowMilliseconds = 0;
};

Plan plan;
long callsSeen = 0;
bool tearThisCall = false;

void load() {
  if (plan.loaded) return;
  plan.loaded = true;
  if (const char* wanted = std::getenv("VASK_FAULT")) {
    std::string text = wanted;
    std::size_t first = text.find(':');
    std::size_t second = text.find(':', first + 1);
    plan.index = std::atol(text.substr(0, first).c_str());
    std::string what = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    plan.kill = what == "kill";
    plan.interrupt = what == "sigint";
    if (what.rfind("torn", 0) == 0) plan.tornPage = std::atol(what.c_str() + 4);
    plan.error = plan.kill || plan.interrupt || plan.tornPage > 0 ? 0 : std::atoi(what.c_str());
    if (second != std::string::npos) plan.call = text.substr(second + 1);
  }
  if (const char* writer = std::getenv("VASK_OTHER_WRITER")) {
    std::string text = writer;
    std::size_t colon = text.find(':');
    plan.otherWriterWhen = text.substr(0, colon);
    if (colon != std::string::npos) plan.otherWriterName = text.substr(colon + 1);
  }
  if (const char* slow = std::getenv("VASK_SLOW")) {
    std::string text = slow;
    std::size_t colon = text.find(':');
    plan.slowCall = text.substr(0, colon);
    if (colon != std::string::npos) plan.slowMilliseconds = std::atol(text.substr(colon + 1).c_str());
  }
  if (const char* log = std::getenv("VASK_FAULT_LOG"))
    plan.logDescriptor = __real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void note(long index, const char* name, bool fault) {
  if (plan.logDescriptor < 0) return;
  std::string line = std::to_string(index) + " " + name + (fault ? " fault\n" : "\n");
  ssize_t ignored = write(plan.logDescriptor, line.data(), line.size());
  (void)ignored;
}

// True when this call is the one to fail; errno is then set.
bool failsNow(const char* name) {
  load();
  if (plan.slowMilliseconds > 0 && plan.slowCall == name) {
    timespec pause{plan.slowMilliseconds / 1000, plan.slowMilliseconds % 1000 * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  bool counted = plan.call.empty() || plan.call == name;
  long index = callsSeen;
  if (counted) ++callsSeen;
  bool hit = counted && index == plan.index;
  note(index, name, hit);
  if (!hit) return false;
  if (plan.tornPage > 0) {
    tearThisCall = true;
    return false;
  }
  if (plan.kill) raise(SIGKILL);
  if (plan.interrupt) {
    raise(SIGINT);
    return false;
  }
  errno = plan.error;
  return true;
}

// The descriptors vask holds an exclusive lock on, as flock took them.
constexpr int kDescriptorsWatched = 1 << 16;
bool lockedDescriptors[kDescriptorsWatched];

void noteLock(int fd, bool locked) {
  if (fd >= 0 && fd < kDescriptorsWatched) lockedDescriptors[fd] = locked;
}

bool isLocked(int fd) { return fd >= 0 && fd < kDescriptorsWatched && lockedDescriptors[fd]; }

// The other program writes once, at the moment asked for, through a
// descriptor of its own, when fd is the file it is after.
void otherWriterActs(const char* when, int fd) {
  load();
  if (plan.otherWriterDone || plan.otherWriterWhen != when || fd < 0) return;
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  ssize_t length = readlink(link.c_str(), target, sizeof target);
  if (length <= 0) return;
  std::string path(target, static_cast<std::size_t>(length));
  if (path.substr(path.rfind('/') + 1) != plan.otherWriterName) return;
  plan.otherWriterDone = true;
  int other = __real_open(link.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (other < 0) return;
  const char line[] = "written by another program, which takes no lock and knows nothing of vask\n";
  ssize_t ignored = write(other, line, sizeof line - 1);
  (void)ignored;
  __real_close(other);
}

// The mode an open passes only when it may create the file.
mode_t modeArgument(int flags, va_list arguments) {
  return flags & (O_CREAT | O_TMPFILE) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (failsNow("open")) return -1;
  return __real_open(path, flags, mode);
}

int __wrap_openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (failsNow("openat")) return -1;
  int fd = __real_openat(folder, path, flags, mode);
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) otherWriterActs("after-create", fd);
  return fd;
}

int __wrap_fstatat(int folder, const char* path, struct stat* status, int flags) {
  if (failsNow("fstatat")) return -1;
  return __real_fstatat(folder, path, status, flags);
}

int __wrap_faccessat(int folder, const char* path, int mode, int flags) {
  if (failsNow("faccessat")) return -1;
  return __real_faccessat(folder, path, mode, flags);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  if (fd > STDERR_FILENO && failsNow("read")) return -1;
  return __real_read(fd, buffer, count);
}

ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  if (failsNow("pread")) return -1;
  ssize_t got = __real_pread(fd, buffer, count, offset);
  // The read meant is that of the file at its turn, under vask's lock, not
  // the check's look at its first bytes before the first edit.
  if (got >= 0 && isLocked(fd)) otherWriterActs("after-read", fd);
  return got;
}

// How many bytes of a write of length bytes at offset reach the Kth page
// boundary after it; length itself when the write ends before it.
constexpr off_t kPage = 4096;
std::size_t tornLength(off_t offset, std::size_t length) {
  const off_t boundary = (offset / kPage + plan.tornPage) * kPage;
  return boundary - offset < static_cast<off_t>(length) ? static_cast<std::size_t>(boundary - offset) : length;
}

// After the torn part of a write: the kill, or, for a call that was whole,
// the log's word and the rest of the run as usual.
void endTornCall(bool torn) {
  tearThisCall = false;
  if (plan.logDescriptor >= 0) {
    const char* word = torn ? "torn\n" : "whole\n";
    ssize_t ignored = write(plan.logDescriptor, word, std::strlen(word));
    (void)ignored;
  }
  if (torn) raise(SIGKILL);
}

ssize_t __wrap_pwritev(int fd, const iovec* vectors, int count, off_t offset) {
  if (failsNow("pwritev")) return -1;
  if (tearThisCall) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += vectors[i].iov_len;
    std::size_t keep = tornLength(offset, total);
    if (keep < total) {
      iovec part[64];
      int parts = 0;
      for (int i = 0; i < count && keep > 0 && parts < 64; ++i) {
        part[parts].iov_base = vectors[i].iov_base;
        part[parts].iov_len = vectors[i].iov_len < keep ? vectors[i].iov_len : keep;
        keep -= part[parts].iov_len;
        ++parts;
      }
      __real_pwritev(fd, part, parts, offset);
      endTornCall(true);
    }
    endTornCall(false);
  }
  ssize_t written = __real_pwritev(fd, vectors, count, offset);
  if (written > 0) otherWriterActs("after-write", fd);
  return written;
}

int __wrap_ftruncate(int fd, off_t length) {
  if (failsNow("ftruncate")) return -1;
  return __real_ftruncate(fd, length);
}

// As on Linux, a failed close still releases the descriptor.
int __wrap_close(int fd) {
  noteLock(fd, false);
  if (failsNow("close")) {
    int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
  }
  return __real_close(fd);
}

int __wrap_fstat(int fd, struct stat* status) {
  if (failsNow("fstat")) return -1;
  return __real_fstat(fd, status);
}

ssize_t __wrap_copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t length, unsigned flags) {
  if (failsNow("copy_file_range")) return -1;
  if (tearThisCall && outOffset != nullptr) {
    // The kernel copies in pieces too: the part up to the boundary, then
    // the kill; a source that ends sooner makes the call whole.
    const std::size_t keep = tornLength(*outOffset, length);
    std::size_t copied = 0;
    while (copied < keep) {
      ssize_t part = __real_copy_file_range(in, inOffset, out, outOffset, keep - copied, flags);
      if (part <= 0) break;
      copied += static_cast<std::size_t>(part);
    }
    const bool torn = keep < length && copied == keep;
    endTornCall(torn);
    if (copied > 0 || keep == length) return static_cast<ssize_t>(copied);
  }
  ssize_t copied = __real_copy_file_range(in, inOffset, out, outOffset, length, flags);
  if (copied > 0) otherWriterActs("after-write", out);
  return copied;
}

int __wrap_flock(int fd, int operation) {
  if (failsNow("flock")) return -1;
  int locked = __real_flock(fd, operation);
  if (locked == 0) noteLock(fd, (operation & LOCK_EX) != 0);
  return locked;
}

int __wrap_mkostemp(char* name, int flags) {
  if (failsNow("mkostemp")) return -1;
  return __real_mkostemp(name, flags);
}

int __wrap_unlink(const char* path) {
  if (failsNow("unlink")) return -1;
  return __real_unlink(path);
}

int __wrap_unlinkat(int folder, const char* path, int flags) {
  if (failsNow("unlinkat")) return -1;
  return __real_unlinkat(folder, path, flags);
}

iconv_t __wrap_iconv_open(const char* to, const char* from) {
  if (failsNow("iconv_open")) return reinterpret_cast<iconv_t>(-1);
  return __real_iconv_open(to, from);
}

int __wrap_mkdirat(int folder, const char* path, mode_t mode) {
  if (failsNow("mkdirat")) return -1;
  return __real_mkdirat(folder, path, mode);
}

}  // extern "C"
