/*
 * Starts this executable again with other arguments and blocks until it ends. CreateProcessW takes
 * one string, not an array, so each argument is quoted such that the child splits the line back
 * into the same pieces.
 */
#include "child_process.h"

#include <stdexcept>

#include <windows.h>

#include <tarnwick/windows/wide_text.h>

namespace tarnwick::flash {
namespace {

// One argument as CommandLineToArgvW (and the C runtime) reads it back:
// backslashes count only before a quote.
std::wstring Quoted(const std::wstring &argument) {
  // An empty argument needs its quotes too, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring text = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: one becomes
    // three. Before other characters they stay as they are.
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  // The closing quote follows, so trailing backslashes double, or the last would escape it.
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("cannot find this program's own file");
    // A length equal to the buffer size means the path was cut off, so the buffer doubles, 260 to
    // 520, and the call repeats.
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

// The child shares the console, so a Ctrl+C or Ctrl+Break reaches it as well:
// nothing to pass on.
int RunThisProgram(const std::vector<std::string> &arguments, console::Interruption *) {
  const std::wstring program = ThisProgram();
  std::wstring commandLine = Quoted(program);
  // Starts at 1 because the program's full path already stands in the place of arguments[0].
  for (size_t i = 1; i < arguments.size(); ++i) {
    commandLine += L' ' + Quoted(windows::Widen(arguments[i]));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start a process for the next device");
  }
  CloseHandle(process.hThread);
  DWORD exitCode = 0;
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &exitCode);
  // Closed before the throw below, so a failed wait leaks no handle.
  CloseHandle(process.hProcess);
  if (!ended) throw std::runtime_error("lost the process of a device");
  return static_cast<int>(exitCode);
}

}  // namespace tarnwick::flash
