// Starts a program with some variables set in its environment, then ends
// with the program's exit status:
//   launch.exe NAME=VALUE... -- PROGRAM [ARGUMENT...]
// Wine drops TMP and TEMP from the environment it is started with, so the
// end-to-end tests set them here, where a Windows parent would.
#include <windows.h>
// Needs the types windows.h defines, so it comes after it.
#include <shellapi.h>

#include <string>

namespace {

std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  for (wchar_t c : argument) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 125;
  int at = 1;
  for (; at < count && std::wstring(arguments[at]) != L"--"; ++at) {
    std::wstring setting = arguments[at];
    std::size_t equals = setting.find(L'=');
    if (equals == std::wstring::npos) return 125;
    SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str());
  }
  if (++at >= count) return 125;
  std::wstring commandLine;
  for (int i = at; i < count; ++i) commandLine += (i > at ? L" " : L"") + quoted(arguments[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Under Wine on a loaded machine the start of a process fails now and then
  // before the program runs at all; a few more tries keep that from passing
  // for a failure of the program under test.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  }
  if (!started) return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
