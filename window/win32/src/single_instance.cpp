/*
 * Holds a named mutex for the object's lifetime to tell a first instance from a later one, and
 * separately polls for a window by class name.
 */
#include "single_instance.h"

namespace tarnwick::windows {

// "Local\": one per logged-on session, so other users keep their own updater.
SingleInstance::SingleInstance()
    : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\Tarnwick.Updater")),
      first_(mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) {}

SingleInstance::~SingleInstance() {
  // A failed CreateMutexW leaves null here, which counts as first.
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool BringToFront(const wchar_t *className, DWORD waitMs) {
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  HWND window = FindWindowW(className, nullptr);
  while (window == nullptr && GetTickCount64() < deadline) {
    // With waitMs 0 the loop is skipped, leaving the single lookup above it.
    Sleep(100);
    window = FindWindowW(className, nullptr);
  }
  if (window == nullptr) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

}  // namespace tarnwick::windows
