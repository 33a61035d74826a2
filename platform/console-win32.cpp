#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/raw_console.h"
#include "platform/text-win32.h"
#include "platform/unicode.h"
#include "platform/wait_readable-win32.h"

namespace vask::platform {
namespace {

enum class Kind { Unknown, Console, Other };
Kind inputKind = Kind::Unknown;
Kind outputKind = Kind::Unknown;

Kind kindOf(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? Kind::Console
                                                                                              : Kind::Other;
}

HANDLE keyInput = INVALID_HANDLE_VALUE;
DWORD savedKeyMode = 0;
bool keyModeChanged = false;

// Output to a console goes as UTF-16, so UTF-8 text reads right whatever the
// console's code page; a sequence cut by the end of the buffer waits for the
// rest. Output to a file or pipe is written in text mode, LF as CR LF.
std::string pendingSequence;

// The error of the first failed write of standard output; 0 while none has
// failed. A failed read of standard input is taken as its end here.
DWORD outputError = 0;

void noteOutputFailure(DWORD error) {
  if (outputError == 0) outputError = error == 0 ? ERROR_WRITE_FAULT : error;
}

void writeToConsole(HANDLE out, std::string_view text) {
  pendingSequence.append(text);
  std::size_t complete = completeUtf8Length(pendingSequence);
  std::wstring wide = widen(std::string_view(pendingSequence).substr(0, complete));
  pendingSequence.erase(0, complete);
  const wchar_t* data = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(left, 16 * 1024));
    if (!WriteConsoleW(out, data, want, &written, nullptr) || written == 0) return noteOutputFailure(GetLastError());
    data += written;
    left -= written;
  }
}

void writeBytes(HANDLE out, const char* data, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(length, 1 << 20));
    if (!WriteFile(out, data, want, &written, nullptr) || written == 0) return noteOutputFailure(GetLastError());
    data += written;
    length -= written;
  }
}

void writeTextMode(HANDLE out, std::string_view text) {
  char converted[2 * 4096];
  std::size_t filled = 0;
  for (char c : text) {
    if (filled + 2 > sizeof converted) {
      writeBytes(out, converted, filled);
      filled = 0;
    }
    if (c == '\n') converted[filled++] = '\r';
    converted[filled++] = c;
  }
  writeBytes(out, converted, filled);
}

}  // namespace

std::string inputFailure() { return {}; }
std::string outputFailure() { return outputError == 0 ? std::string() : describeError(outputError); }

void writeErrorOutput(std::string_view text) {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteFile(errors, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// A console window takes CR as a move to the start of the line, so a line
// can be rewritten in place there as on a terminal.
bool outputIsTerminal() {
  if (outputKind == Kind::Unknown) outputKind = kindOf(GetStdHandle(STD_OUTPUT_HANDLE));
  return outputKind == Kind::Console;
}

// A line wraps at the width of the console's screen buffer.
std::size_t outputColumns() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen) || screen.dwSize.X <= 0) return 0;
  return static_cast<std::size_t>(screen.dwSize.X);
}

void writeRawOutput(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (outputKind == Kind::Unknown) outputKind = kindOf(out);
  if (outputKind == Kind::Console) {
    writeToConsole(out, text);
  } else {
    writeTextMode(out, text);
  }
}

namespace {

// A console delivers what is typed as UTF-16; it reaches the program as
// UTF-8. A surrogate pair cut in two by a read waits for its second half.
wchar_t pendingHighSurrogate = 0;

// A UTF-16 code unit becomes at most three bytes of UTF-8 (a surrogate pair,
// two units, four): what one read gives always fits the buffer.
std::size_t readConsoleAsUtf8(HANDLE in, std::span<char, kInputCapacity> buffer) {
  wchar_t wide[kInputCapacity / 4];
  std::size_t offset = 0;
  if (pendingHighSurrogate != 0) {
    wide[0] = pendingHighSurrogate;
    pendingHighSurrogate = 0;
    offset = 1;
  }
  DWORD got = 0;
  SetLastError(ERROR_SUCCESS);
  beginInputRead();
  BOOL read =
      !stopRequested() && ReadConsoleW(in, wide + offset, static_cast<DWORD>(std::size(wide) - offset), &got, nullptr);
  endInputRead();
  if (!read) return 0;
  std::size_t length = offset + got;
  if (got == 0) return 0;
  if (length > 0 && isHighSurrogate(wide[length - 1])) pendingHighSurrogate = wide[--length];
  std::string bytes = narrow(std::wstring_view(wide, length));
  // Ctrl-Z typed at the start of a line is the console's end of input.
  if (!bytes.empty() && bytes[0] == '\x1a') return 0;
  bytes.copy(buffer.data(), bytes.size());
  return bytes.size();
}

}  // namespace

int readRawInput(std::span<char, kInputCapacity> buffer) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (inputKind == Kind::Unknown) inputKind = kindOf(in);
  for (;;) {
    if (!waitReadable(in)) return kInterrupted;
    std::size_t got = 0;
    if (inputKind == Kind::Console) {
      got = readConsoleAsUtf8(in, buffer);
      // Ctrl-C ends a console read early; the stop it brings is taken here.
      if (got == 0 && stopRequested()) return kInterrupted;
      if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED) {
        Sleep(100);  // the control handler runs on a thread of its own
        if (stopRequested()) return kInterrupted;
        continue;
      }
    } else {
      DWORD read = 0;
      beginInputRead();
      if (stopRequested() || !ReadFile(in, buffer.data(), kInputCapacity, &read, nullptr)) read = 0;
      endInputRead();
      got = read;
    }
    if (stopRequested() && got == 0) return kInterrupted;
    if (got == 0) return kEndOfInput;
    return static_cast<int>(got);
  }
}

// The silent cut of a typed line at 4,095 characters is a POSIX terminal's;
// a console's lines are read here in pieces of any length.
std::optional<std::size_t> typedLineLimit() { return std::nullopt; }

void restoreTerminal() {
  if (keyModeChanged) {
    SetConsoleMode(keyInput, savedKeyMode);
    keyModeChanged = false;
  }
}

// The key is read from the console itself (CONIN$), whatever standard input
// is; without a console there is nobody to press it. With both standard
// input and output redirected (vask < in.txt > out.txt) the console shows
// nothing of the run, nor the prompt, so nobody knows to press it either.
bool waitForTerminalKey() {
  flushOutput();
  if (inputKind == Kind::Unknown) inputKind = kindOf(GetStdHandle(STD_INPUT_HANDLE));
  if (outputKind == Kind::Unknown) outputKind = kindOf(GetStdHandle(STD_OUTPUT_HANDLE));
  if (inputKind != Kind::Console && outputKind != Kind::Console) return true;
  if (keyInput == INVALID_HANDLE_VALUE) {
    keyInput = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (keyInput == INVALID_HANDLE_VALUE) return true;
  }
  if (!GetConsoleMode(keyInput, &savedKeyMode)) return true;
  // No line input, no echo; Ctrl-C still reaches the control handler.
  DWORD raw = (savedKeyMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(keyInput, raw)) return true;
  keyModeChanged = true;

  bool keyArrived = true;
  for (;;) {
    if (!waitConsoleEvent(keyInput)) {
      keyArrived = false;
      break;
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(keyInput, &record, 1, &got)) break;  // the console went away: go on
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      // Shift, Ctrl and Alt alone are not a key press the user means.
      if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) break;
    }
  }
  restoreTerminal();
  return keyArrived;
}

}  // namespace vask::platform
