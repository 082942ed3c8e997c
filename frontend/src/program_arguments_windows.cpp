// main's argv is in the ANSI code page, where a name outside it arrives bent
// (best-fit: "Lorvō" as "Lorvo") or as "?": the wide command line has it whole.
#include <tarnwick/frontend/program_arguments.h>

#include <windows.h>
#include <shellapi.h>

namespace tarnwick::frontend {
namespace {

std::string Utf8(const wchar_t *wide) {
  // A lone surrogate becomes U+FFFD: a name that cannot be opened, not another one.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace

std::vector<std::string> ReadProgramArguments(int argc, char **argv) {
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace tarnwick::frontend
