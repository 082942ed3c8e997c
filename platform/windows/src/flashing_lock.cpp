#include "tarnwick/windows/flashing_lock.h"

#include "tarnwick/windows/wide_text.h"

namespace tarnwick::windows {
namespace {

constexpr const wchar_t *kLock = L"Global\\Tarnwick.Flashing";
constexpr const wchar_t *kPrograms[] = {L"tarnwick.exe", L"tarnwick-console.exe",
                                        L"tarnwick-flash.exe"};

std::wstring HolderName(const std::wstring &program) {
  return std::wstring(kLock) + L"." + program;
}

}  // namespace

FlashingLock::FlashingLock(const std::wstring &program)
    : lock_(CreateMutexW(nullptr, FALSE, kLock)) {
  if (lock_ == nullptr) return;
  // WAIT_ABANDONED: the holder ended without letting go; the lock is ours now.
  const DWORD waited = WaitForSingleObject(lock_, 0);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (held_) name_ = CreateMutexW(nullptr, FALSE, HolderName(program).c_str());
}

FlashingLock::~FlashingLock() {
  if (name_ != nullptr) CloseHandle(name_);
  if (held_) ReleaseMutex(lock_);
  if (lock_ != nullptr) CloseHandle(lock_);
}

std::wstring FlashingLockHolder() {
  for (const wchar_t *program : kPrograms) {
    if (HANDLE name = OpenMutexW(SYNCHRONIZE, FALSE, HolderName(program).c_str())) {
      CloseHandle(name);
      return program;
    }
  }
  return {};
}

std::string FlashingLockRefusal() {
  const std::wstring holder = FlashingLockHolder();
  const std::string who = holder.empty() ? "Another Tarnwick program" : Narrow(holder);
  return who +
         " is using the devices on this computer (perhaps for another user), so this "
         "program may not touch them. Let it finish and close it, then run this again. "
         "No device was touched.";
}

}  // namespace tarnwick::windows
