#include "tarnwick/updater/bootloader_device.h"

#include <cerrno>
#include <string>

#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/update_error.h"

namespace tarnwick {

BootloaderDevice::~BootloaderDevice() {
  if (hid == nullptr) return;
  if (hidDevice != nullptr) hid->Close(hidDevice);
  if (deviceList != nullptr) hid->FreeEnumeration(deviceList);
}

std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId) {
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
    const bool refused = errno == EACCES;
    std::string message = std::string("Error opening HID device ") + path + "\n";
    device.reset();  // frees the list
    throw UpdateError(refused ? FailureSite::BootloaderRefused : FailureSite::BootloaderOpen,
                      message);
  }
  return device;
}

}  // namespace tarnwick
