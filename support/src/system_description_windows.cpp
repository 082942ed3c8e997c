#include <windows.h>

#include <tarnwick/support/support_report.h>

namespace tarnwick::support {

std::string SystemDescription() {
  // GetVersionEx reports what the manifest declares; RtlGetVersion the system's own.
  using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto get = ntdll != nullptr
                       ? reinterpret_cast<RtlGetVersionFunction>(
                             reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
                       : nullptr;
  if (get == nullptr || get(&version) != 0) return "Windows";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." +
         std::to_string(version.dwMinorVersion) + " build " + std::to_string(version.dwBuildNumber);
}

}  // namespace tarnwick::support
