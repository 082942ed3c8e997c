#pragma once
// One updater per user session: two would fight over the same device.

#include <windows.h>

namespace tarnwick::windows {

// Holds the session's named mutex from construction to destruction.
class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance &) = delete;
  SingleInstance &operator=(const SingleInstance &) = delete;

  // False when another updater of this session held the mutex first.
  bool first() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = true;
};

// Brings the top-level window of the class to the front, restored when it is
// minimized; waits up to waitMs for one that is still being created. False
// when none appeared.
bool BringToFront(const wchar_t *className, DWORD waitMs = 5000);

}  // namespace tarnwick::windows
