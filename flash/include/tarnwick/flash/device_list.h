#pragma once
// `list`: every supported device present, in application and in bootloader mode.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/transport/hid_api.h>
#include <tarnwick/updater/app_mode_device.h>

namespace tarnwick::flash {

struct BootloaderEntry {
  std::string path;  // the HID path to open
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  // Where it sits on the bus, named as AppModeEntry::location names it; the
  // HID path where the platform cannot tell.
  std::string port;
  // The serial number hidapi reports; none where it reports none.
  std::optional<std::string> serial = std::nullopt;
};

// Devices in bootloader mode whose product ID is a supported model's, in
// enumeration order, each with its port as the application-mode side tells it.
std::vector<BootloaderEntry> ListBootloaderDevices(const HidApi &hid, const AppModeDevice &ports);

// "Lorvo" for either of its product IDs; "?" for one outside the table.
std::string_view ModelName(uint16_t productId);

void PrintDeviceList(std::ostream &out, const std::vector<AppModeEntry> &apps,
                     const std::vector<BootloaderEntry> &bootloaders);
// One JSON object per device.
void PrintDeviceListJson(std::ostream &out, const std::vector<AppModeEntry> &apps,
                         const std::vector<BootloaderEntry> &bootloaders);

}  // namespace tarnwick::flash
