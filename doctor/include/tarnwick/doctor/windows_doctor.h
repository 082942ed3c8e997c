#pragma once
// The doctor on Windows: what SetupAPI and the configuration manager say of each
// device with Ostrel's vendor ID, judged into findings. The judging is plain
// code, so it is tested over made-up devices on every system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/doctor/findings.h>

namespace tarnwick::windows {
class WindowsUsbApi;
}

namespace tarnwick::doctor {

struct WindowsDevice {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string instanceId;  // USB\VID_7C2E&PID_001A\...
  std::string location;    // "Port_#0002.Hub_#0001"
  std::string service;     // the bound driver's service; empty: no driver
  std::optional<uint32_t> problemCode;
  bool inUse = false;  // opening it failed with a sharing violation
};

Findings JudgeWindowsDevices(const std::vector<WindowsDevice> &devices, bool driverPackage);

#ifdef _WIN32
// Every present device with our vendor ID over all classes, as the API tells.
std::vector<WindowsDevice> ListWindowsDevices(const windows::WindowsUsbApi &api);
// Those of this system, and its driver store.
Findings ExamineWindowsSystem();
#endif

}  // namespace tarnwick::doctor
