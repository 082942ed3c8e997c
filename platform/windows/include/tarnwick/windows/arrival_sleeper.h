#pragma once
// Ends the waits for devices when the configuration manager reports a USB
// device or HID interface arriving or leaving, so that the searches run when
// something changed instead of every period. Where registration fails (older
// systems, Wine without it), each wait is one period.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <tarnwick/updater/sleeper.h>

#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {

class ArrivalSleeper final : public ThreadSleeper {
 public:
  // The calls must outlive this object.
  explicit ArrivalSleeper(const WindowsUsbApi &api);
  ~ArrivalSleeper() override;
  ArrivalSleeper(const ArrivalSleeper &) = delete;
  ArrivalSleeper &operator=(const ArrivalSleeper &) = delete;

  // True when both classes are heard of; false: the waits are one period.
  bool Hearing() const { return !notifications_.empty(); }

  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override;
  void Wake() override;

 private:
  static DWORD CALLBACK Heard(HCMNOTIFICATION notification, PVOID context, CM_NOTIFY_ACTION action,
                              PCM_NOTIFY_EVENT_DATA data, DWORD size);
  void Unregister();

  const WindowsUsbApi &api_;
  std::vector<HCMNOTIFICATION> notifications_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t changes_ = 0;
  std::array<uint64_t, 2> seen_{};
  std::array<bool, 2> woken_{};
};

}  // namespace tarnwick::windows
