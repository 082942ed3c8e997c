#include "tarnwick/windows/arrival_sleeper.h"

namespace tarnwick::windows {
namespace {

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
    if (api_.RegisterNotification(&filter, this, &ArrivalSleeper::OnNotification, &notification) !=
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

DWORD CALLBACK ArrivalSleeper::OnNotification(HCMNOTIFICATION, PVOID context,
                                              CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA,
                                              DWORD) {
  if (action != CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL &&
      action != CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) {
    return ERROR_SUCCESS;
  }
  static_cast<ArrivalSleeper *>(context)->Heard();
  return ERROR_SUCCESS;
}

}  // namespace tarnwick::windows
