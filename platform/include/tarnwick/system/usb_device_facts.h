#pragma once
// What Windows' configuration manager tells of a USB device with Ostrel's
// vendor ID: platform/windows gathers these facts (ostrel_devices.h), the
// doctor judges them, on every system, so that its tests run anywhere.

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::windows {

struct UsbDeviceFacts {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string instanceId;  // USB\VID_7C2E&PID_001A\...
  std::string location;    // "Port_#0002.Hub_#0001"
  std::string service;     // the bound driver's service; empty: no driver
  std::optional<uint32_t> problemCode;
  bool inUse = false;  // opening it failed with a sharing violation
};

}  // namespace tarnwick::windows
