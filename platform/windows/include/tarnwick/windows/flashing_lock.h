#pragma once
// One program at a time drives Ostrel's devices on this computer, across
// users and sessions: the window, the console program and tarnwick-flash each
// hold this before they open a bootloader or send a restart, so two of them
// never flash one device. A "Global\" mutex, which any user may create; a
// second one, named after the holder, tells the others who holds it.

#include <windows.h>

#include <string>

namespace tarnwick::windows {

class FlashingLock {
 public:
  // Tries once, never waits. program: this program's file name.
  explicit FlashingLock(const std::wstring &program);
  ~FlashingLock();
  FlashingLock(const FlashingLock &) = delete;
  FlashingLock &operator=(const FlashingLock &) = delete;

  bool held() const { return held_; }

 private:
  HANDLE lock_ = nullptr;
  HANDLE name_ = nullptr;
  bool held_ = false;
};

// The program that holds the lock ("tarnwick.exe", ...); empty when none of
// ours is known to.
std::wstring FlashingLockHolder();

// What a program that did not get the lock says, in UTF-8.
std::string FlashingLockRefusal();

}  // namespace tarnwick::windows
