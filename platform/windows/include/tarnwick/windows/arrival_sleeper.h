#pragma once
// Ends the waits for devices when the configuration manager reports a USB
// device or HID interface arriving or leaving, so that the searches run when
// something changed instead of every period. Where registration fails (older
// systems, Wine without it), each wait is one period.

#include <vector>

#include <tarnwick/updater/hearing_sleeper.h>

#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {

class ArrivalSleeper final : public HearingSleeper {
 public:
  // The calls must outlive this object.
  explicit ArrivalSleeper(const WindowsUsbApi &api);
  ~ArrivalSleeper() override;
  ArrivalSleeper(const ArrivalSleeper &) = delete;
  ArrivalSleeper &operator=(const ArrivalSleeper &) = delete;

  // True when both classes are heard of; false: the waits are one period.
  bool Hearing() const override { return !notifications_.empty(); }

 private:
  static DWORD CALLBACK OnNotification(HCMNOTIFICATION notification, PVOID context,
                                       CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                                       DWORD size);
  void Unregister();

  const WindowsUsbApi &api_;
  std::vector<HCMNOTIFICATION> notifications_;
};

}  // namespace tarnwick::windows
