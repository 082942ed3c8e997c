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
  // Where it sits on the bus, named as AppModeEntry::location names it; the
  // HID path where the platform cannot tell.
  std::string port;
};

// NoPermission and InUse: a device was found but the system would not open it.
enum class RestartOutcome { Sent, NoDevice, NoPermission, InUse };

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
  // Whether RestartAt can aim at one device; where it cannot, the
  // application-mode device's search picks the device to restart.
  virtual bool CanRestartAt() const { return false; }
  // Sends the restart request to the device in application mode at this place.
  virtual RestartOutcome RestartAt(const std::string & /*location*/) {
    return RestartOutcome::NoDevice;
  }
};

// Devices in bootloader mode whose product ID is a supported model's, in
// enumeration order, each with its port as the lister tells it.
std::vector<BootloaderEntry> ListBootloaderDevices(const HidApi &hid, const AppModeLister &lister);

// "Lorvo" for either of its product IDs; "?" for one outside the table.
std::string_view ModelName(uint16_t productId);
bool IsSupportedAppProductId(uint16_t productId);

void PrintDeviceList(std::ostream &out, const std::vector<AppModeEntry> &apps,
                     const std::vector<BootloaderEntry> &bootloaders);
// One JSON object per device.
void PrintDeviceListJson(std::ostream &out, const std::vector<AppModeEntry> &apps,
                         const std::vector<BootloaderEntry> &bootloaders);

}  // namespace tarnwick::flash
