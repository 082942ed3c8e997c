#pragma once
// `list`: every supported device present, in application and in bootloader mode.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/transport/hid_api.h>

namespace tarnwick::flash {

struct AppModeEntry {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string location;             // where the device sits on the bus, e.g. "1-2.3"
  std::optional<uint16_t> version;  // bcdDevice; none when the descriptor could not be read
};

struct BootloaderEntry {
  std::string path;  // the HID path to open
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// The application-mode side of the list: one implementation per platform plus the simulated one.
class AppModeLister {
 public:
  virtual ~AppModeLister() = default;
  virtual std::vector<AppModeEntry> List() = 0;
  // Where the device in bootloader mode at this HID path sits, as List() names
  // places; none where the path does not tell.
  virtual std::optional<std::string> LocationOf(const std::string & /*hidPath*/) const {
    return std::nullopt;
  }
};

// Devices in bootloader mode whose product ID is a supported model's, in enumeration order.
std::vector<BootloaderEntry> ListBootloaderDevices(const HidApi &hid);

// "Lorvo" for either of its product IDs; "?" for one outside the table.
std::string_view ModelName(uint16_t productId);
bool IsSupportedAppProductId(uint16_t productId);

void PrintDeviceList(std::ostream &out, const std::vector<AppModeEntry> &apps,
                     const std::vector<BootloaderEntry> &bootloaders);
// One JSON object per device.
void PrintDeviceListJson(std::ostream &out, const std::vector<AppModeEntry> &apps,
                         const std::vector<BootloaderEntry> &bootloaders);

}  // namespace tarnwick::flash
