#pragma once
// The USB devices with Ostrel's vendor ID as sysfs shows them, each named by
// its port, read through a root folder so that tests hand in a made-up
// system: the facts the doctor judges.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/platform/system_files.h>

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

// Under files.root()/sys/bus/usb/devices, in port order, read through files.
std::vector<SysfsUsbDevice> ListSysfsUsbDevices(SystemFiles &files);

}  // namespace tarnwick
