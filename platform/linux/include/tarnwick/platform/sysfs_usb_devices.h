#pragma once
// The USB devices with Ostrel's vendor ID as sysfs shows them, each named by
// its port, read through a root folder so that tests hand in a made-up
// system: the facts the doctor judges.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct SysfsUsbDevice {
  std::string port;  // the sysfs name, which is the port path: "1-2.3"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  int busNumber = 0;
  int deviceNumber = 0;
  std::vector<std::string> hidraw;  // "hidraw0", ... of its interfaces
  std::string kernelProblem;
};

// Under root/sys/bus/usb/devices, in port order.
std::vector<SysfsUsbDevice> ListSysfsUsbDevices(const std::filesystem::path &root);

// Whole text of a small system file (a sysfs attribute, a session file),
// without its final line break; none when unreadable.
std::optional<std::string> ReadSmallFile(const std::filesystem::path &path);

}  // namespace tarnwick
