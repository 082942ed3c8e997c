#include "tarnwick/updater/bootloader_device.h"

#include <cerrno>
#include <string>
#include <utility>

#include "tarnwick/updater/identities.h"

namespace tarnwick {

BootloaderDevice::~BootloaderDevice() {
  if (hid == nullptr) return;
  if (hidDevice != nullptr) hid->Close(hidDevice);
  if (deviceList != nullptr) hid->FreeEnumeration(deviceList);
}

std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId,
                                                       RunFailure *failure) {
  hid_device_info *list = hid.Enumerate(kOstrelVendorId, productId);
  if (list == nullptr) return nullptr;
  auto device = std::make_unique<BootloaderDevice>();
  device->hid = &hid;
  device->deviceList = list;
  // Only the first device listed; others with the same product ID wait for a later pass.
  const char *path = list->path != nullptr ? list->path : "";
  // hidapi's open leaves the system's errno: EACCES is a missing udev rule on Linux.
  errno = 0;
  device->hidDevice = hid.OpenPath(path);
  if (device->hidDevice == nullptr) {
    RunFailure failed = FailureAt(FailureKind::NoDevice, FailureStep::Open, DeviceAfter::Untouched);
    failed.refused = errno == EACCES;
    failed.subject = path;
    if (failure != nullptr) *failure = std::move(failed);
    return nullptr;  // frees the list
  }
  return device;
}

}  // namespace tarnwick
