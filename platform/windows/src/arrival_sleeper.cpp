#include "tarnwick/windows/arrival_sleeper.h"

namespace tarnwick::windows {
namespace {

using Clock = std::chrono::steady_clock;

// GUID_DEVINTERFACE_USB_DEVICE: every USB device has it, the application-mode one too.
constexpr GUID kUsbDevice = {
    0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};
// GUID_DEVINTERFACE_HID: the bootloader's interface.
constexpr GUID kHid = {
    0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

}  // namespace

ArrivalSleeper::ArrivalSleeper(const WindowsUsbApi &api) : api_(api) {
  for (const GUID &interfaceClass : {kUsbDevice, kHid}) {
    CM_NOTIFY_FILTER filter{};
    filter.cbSize = sizeof filter;
    filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    filter.u.DeviceInterface.ClassGuid = interfaceClass;
    HCMNOTIFICATION notification = nullptr;
    if (api_.RegisterNotification(&filter, this, &ArrivalSleeper::Heard, &notification) !=
        CR_SUCCESS) {
      Unregister();  // half the word is no word: both kinds poll
      return;
    }
    notifications_.push_back(notification);
  }
}

ArrivalSleeper::~ArrivalSleeper() { Unregister(); }

void ArrivalSleeper::Unregister() {
  // Returns once no callback of it runs, so none outlives this object.
  for (HCMNOTIFICATION notification : notifications_) api_.UnregisterNotification(notification);
  notifications_.clear();
}

DWORD CALLBACK ArrivalSleeper::Heard(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action,
                                     PCM_NOTIFY_EVENT_DATA, DWORD) {
  if (action != CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL &&
      action != CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) {
    return ERROR_SUCCESS;
  }
  auto *self = static_cast<ArrivalSleeper *>(context);
  {
    std::lock_guard lock(self->mutex_);
    ++self->changes_;
  }
  self->changed_.notify_all();
  return ERROR_SUCCESS;
}

std::chrono::milliseconds ArrivalSleeper::WaitForDevices(DeviceWait kind,
                                                         std::chrono::milliseconds period,
                                                         std::chrono::milliseconds atMost) {
  if (!Hearing()) return Sleeper::WaitForDevices(kind, period, atMost);
  const Clock::time_point start = Clock::now();
  const auto k = static_cast<size_t>(kind);
  std::unique_lock lock(mutex_);
  const auto heard = [&] { return woken_[k] || changes_ != seen_[k]; };
  if (atMost == kForever) {
    changed_.wait(lock, heard);
  } else {
    changed_.wait_until(lock, start + atMost, heard);
  }
  woken_[k] = false;
  seen_[k] = changes_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void ArrivalSleeper::Wake() {
  ThreadSleeper::Wake();  // a sleep between searches of a device that would not open
  {
    std::lock_guard lock(mutex_);
    woken_.fill(true);
  }
  changed_.notify_all();
}

}  // namespace tarnwick::windows
