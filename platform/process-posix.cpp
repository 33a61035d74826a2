#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console.h"
#include "platform/wait_readable-posix.h"

namespace vask::platform {
namespace {

volatile std::sig_atomic_t stopSignal = 0;
// Written by the handler so that a wait in poll wakes up even when the signal
// lands just before the wait begins.
int wakePipe[2] = {-1, -1};

std::string fileToRemove;
bool fileKept = false;

extern "C" void noteStopSignal(int number) {
  int savedErrno = errno;
  if (stopSignal == 0) stopSignal = number;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void installStopSignalHandlers() {
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);

  // A closed output pipe must not kill the process in the middle of a file.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int pendingStopSignal() { return stopSignal; }

int stopExitStatus() { return stopSignal == 0 ? 0 : 128 + stopSignal; }

bool waitReadable(int descriptor) {
  for (;;) {
    if (stopSignal != 0) return false;
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = poll(watched, wakePipe[0] >= 0 ? 2 : 1, -1);
    if (stopSignal != 0) return false;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // let the read itself report the problem
    }
    if (watched[0].revents != 0) return true;
  }
}

void removeAtExit(const std::string& path) {
  fileToRemove = path;
  fileKept = false;
}

void keepAtExit() { fileKept = true; }

void exitProcess(int status) {
  flushOutput();
  restoreTerminal();
  if (!fileToRemove.empty() && !fileKept) unlink(fileToRemove.c_str());
  std::_Exit(status);
}

}  // namespace vask::platform
