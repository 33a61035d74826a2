#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/raw_process.h"
#include "platform/wait_readable-posix.h"

namespace vask::platform {
namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t continued = 0;
// Written by the handler so that a wait in poll wakes up even when the signal
// lands just before the wait begins.
int wakePipe[2] = {-1, -1};

void wakeUp() {
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
  }
}

extern "C" void noteStopSignal(int number) {
  int savedErrno = errno;
  if (stopSignal == 0) stopSignal = number;
  wakeUp();
  errno = savedErrno;
}

extern "C" void noteContinued(int) {
  int savedErrno = errno;
  continued = 1;
  wakeUp();
  errno = savedErrno;
}

void drainWakePipe() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

bool reopenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is this one.
    if (open("/dev/null", O_RDWR) != descriptor) return false;
  }
  return true;
}

void installStopSignalHandlers() {
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGXCPU is a soft CPU-time limit running out: like SIGTERM, a request to
  // end, which the file in hand is finished for.
  for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXCPU}) sigaction(number, &action, nullptr);

  // After Ctrl-Z and fg the shell has put its own terminal settings back;
  // a key pause in progress must set its own again.
  struct sigaction onContinue {};
  onContinue.sa_handler = noteContinued;
  sigemptyset(&onContinue.sa_mask);
  onContinue.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &onContinue, nullptr);

  // A closed output pipe must not kill the process in the middle of a file.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A file-size limit (ulimit -f) must not kill the process in mid-write
  // either: ignored, the write fails with EFBIG and takes the failed-write
  // path, which cuts the file back or keeps its new content.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool stopRequested() { return stopSignal != 0; }

int stopExitStatus() { return stopSignal == 0 ? 0 : 128 + stopSignal; }

Wait waitReadableFor(int descriptor, int timeoutMilliseconds) {
  for (;;) {
    if (stopSignal != 0) return Wait::StopSignal;
    if (continued != 0) {
      continued = 0;
      drainWakePipe();
      return Wait::Continued;
    }
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = poll(watched, wakePipe[0] >= 0 ? 2 : 1, timeoutMilliseconds);
    if (stopSignal != 0) return Wait::StopSignal;
    if (ready == 0) return Wait::TimedOut;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::Readable;  // let the read itself report the problem
    }
    if (watched[0].revents != 0) return Wait::Readable;
    if (continued == 0) drainWakePipe();  // a stale wake-up
  }
}

bool waitReadable(int descriptor) {
  for (;;) {
    switch (waitReadableFor(descriptor, -1)) {
      case Wait::Readable:
      case Wait::TimedOut:
        return true;
      case Wait::StopSignal:
        return false;
      case Wait::Continued:
        break;
    }
  }
}

bool pauseUnlessStopped(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (stopSignal != 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return true;
    pollfd watched{wakePipe[0], POLLIN, 0};
    int ready = poll(&watched, wakePipe[0] >= 0 ? 1 : 0, static_cast<int>(left));
    if (stopSignal != 0) return false;
    // Woken by a continue after Ctrl-Z: its flag stays for the key pause,
    // only the wake-up bytes go.
    if (ready > 0) drainWakePipe();
  }
}

// Only a name starting with '.' hides a file here, and the kept file keeps
// its name: the message gives it in full.
void revealKeptFile(const SystemPath&) {}

std::uint64_t nanosecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t processNumber() { return static_cast<std::uint64_t>(getpid()); }

std::string localTimeText(std::uint64_t seconds) {
  std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&moment, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace vask::platform
