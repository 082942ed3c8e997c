#pragma once
// Every present device with Ostrel's vendor ID, of any class, as SetupAPI and
// the configuration manager tell of it, and whether the installer's driver
// package is in the driver store: what the doctor judges.

#include <vector>

#include <tarnwick/system/usb_device_facts.h>

namespace tarnwick::windows {

class WindowsUsbApi;

std::vector<UsbDeviceFacts> ListOstrelUsbDevices(const WindowsUsbApi &api);

// An oem*.inf in the driver store that names our vendor ID.
bool DriverPackagePresent();

}  // namespace tarnwick::windows
