#include <windows.h>

#include <atomic>

#include "platform/process.h"
#include "platform/raw_process.h"
#include "platform/system_path-win32.h"
#include "platform/text-win32.h"
#include "platform/wait_readable-win32.h"

namespace vask::platform {
namespace {

// The status that the console event asks for, the same as on POSIX for the
// signal of the same meaning: 128 + SIGINT for Ctrl-C, 128 + 21 (the number
// the C library gives SIGBREAK) for Ctrl-Break, 128 + SIGHUP for a closed
// window, a log-off or a shutdown.
constexpr int kStatusControlC = 130;
constexpr int kStatusControlBreak = 149;
constexpr int kStatusHangUp = 129;

std::atomic<int> stopStatus{0};
// Set by the handler, so that a wait wakes up at once.
HANDLE wakeEvent = nullptr;

// The main thread, and whether it is inside a read of typed input; the guard
// keeps the handler from cancelling anything once that read is over.
HANDLE mainThread = nullptr;
CRITICAL_SECTION inputReadGuard;
bool inInputRead = false;

// Cancels the main thread's read of typed input, if it is in one; true when
// it was.
bool cancelInputRead() {
  EnterCriticalSection(&inputReadGuard);
  bool reading = inInputRead;
  if (reading && mainThread != nullptr) CancelSynchronousIo(mainThread);
  LeaveCriticalSection(&inputReadGuard);
  return reading;
}

BOOL WINAPI noteConsoleEvent(DWORD event) {
  int status = 0;
  switch (event) {
    case CTRL_C_EVENT:
      status = kStatusControlC;
      break;
    case CTRL_BREAK_EVENT:
      status = kStatusControlBreak;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      status = kStatusHangUp;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  stopStatus.compare_exchange_strong(none, status);
  if (wakeEvent != nullptr) SetEvent(wakeEvent);
  // After these three the system ends the process as soon as the handler
  // returns; it must not return before the main thread has finished the file
  // it is writing and ended the process itself. A read that began just before
  // the cancel would miss it, so the cancel is repeated until the read is over.
  if (status != kStatusHangUp) {
    cancelInputRead();
    return TRUE;
  }
  while (cancelInputRead()) Sleep(10);
  Sleep(INFINITE);
  return TRUE;
}

// A wait on handle that also ends on the stop event. True when the handle was
// signalled.
bool waitOrStop(HANDLE handle, DWORD milliseconds) {
  if (stopStatus.load() != 0) return false;
  HANDLE watched[2] = {handle, wakeEvent};
  DWORD count = wakeEvent != nullptr ? 2 : 1;
  DWORD woken = WaitForMultipleObjects(count, watched, FALSE, milliseconds);
  if (stopStatus.load() != 0) return false;
  return woken == WAIT_OBJECT_0;
}

}  // namespace

// A missing standard handle is no hazard on Windows: a file opened later never
// takes its place, and writes to it fail quietly.
bool reopenClosedStandardDescriptors() { return true; }

void installStopSignalHandlers() {
  InitializeCriticalSection(&inputReadGuard);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

bool stopRequested() { return stopStatus.load() != 0; }

int stopExitStatus() { return stopStatus.load(); }

bool waitReadable(void* handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
      // Anonymous pipes cannot be waited on: look for bytes now and then.
      for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
        if (stopStatus.load() != 0) return false;
        if (wakeEvent == nullptr) {
          Sleep(10);
        } else if (WaitForSingleObject(wakeEvent, 10) == WAIT_OBJECT_0) {
          return false;
        }
      }
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      if (!GetConsoleMode(handle, &mode)) return stopStatus.load() == 0;  // NUL and other devices never block
      while (!waitOrStop(handle, INFINITE))
        if (stopStatus.load() != 0) return false;
      return true;
    }
    default:
      return stopStatus.load() == 0;
  }
}

bool pauseUnlessStopped(int milliseconds) {
  if (stopStatus.load() != 0) return false;
  if (wakeEvent == nullptr) {
    Sleep(static_cast<DWORD>(milliseconds));
  } else {
    WaitForSingleObject(wakeEvent, static_cast<DWORD>(milliseconds));
  }
  return stopStatus.load() == 0;
}

void beginInputRead() {
  if (mainThread == nullptr) return;
  EnterCriticalSection(&inputReadGuard);
  inInputRead = true;
  LeaveCriticalSection(&inputReadGuard);
}

void endInputRead() {
  if (mainThread == nullptr) return;
  EnterCriticalSection(&inputReadGuard);
  inInputRead = false;
  LeaveCriticalSection(&inputReadGuard);
}

bool waitConsoleEvent(void* consoleInput) {
  while (!waitOrStop(consoleInput, INFINITE))
    if (stopStatus.load() != 0) return false;
  return true;
}

// Kept, it must be found: nothing may hide it (it is created with no
// attribute, but another program may have set one meanwhile).
void revealKeptFile(const SystemPath& path) {
  SetFileAttributesW(openingPathW(path.text()).c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::uint64_t nanosecondsNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kTicksFrom1601To1970 = 116444736000000000ull;
  return (ticks - kTicksFrom1601To1970) * 100;
}

std::uint64_t processNumber() { return GetCurrentProcessId(); }

std::string localTimeText(std::uint64_t seconds) {
  std::uint64_t ticks = seconds * 10000000ull + 116444736000000000ull;
  FILETIME universal{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&universal, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute);
  return text;
}

}  // namespace vask::platform
