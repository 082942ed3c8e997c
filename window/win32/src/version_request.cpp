/*
 * Looks for a version switch on the process's own command line and, if there is one, prints the
 * version to the parent's console or else shows it in a box.
 */
#include "version_request.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include <tarnwick/version.h>

namespace tarnwick::windows {
namespace {

bool HasVersionArgument() {
  int count = 0;
  LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  bool found = false;
  // Index 0 is the program's name, so the search starts at 1.
  for (int i = 1; i < count && !found; ++i) {
    found =
        std::wcscmp(arguments[i], L"--version") == 0 || std::wcscmp(arguments[i], L"/version") == 0;
  }
  // CommandLineToArgvW returns one block, so a single LocalFree releases the array and its
  // strings.
  LocalFree(arguments);
  return found;
}

}  // namespace

bool AnswerVersionRequest() {
  if (!HasVersionArgument()) return false;
  const std::string text = std::string("tarnwick ") + TARNWICK_VERSION + "\r\n";
  // A GUI program has no console of its own: borrow the caller's when there is one.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FreeConsole();
    return true;
  }
  // Drops the closing "\r\n"; widening char by char is right only while the text is ASCII.
  const std::wstring wide(text.begin(), text.end() - 2);
  MessageBoxW(nullptr, wide.c_str(), L"Tarnwick", MB_OK | MB_ICONINFORMATION);
  return true;
}

}  // namespace tarnwick::windows
