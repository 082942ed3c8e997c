#pragma once
// The doctor on Windows: what SetupAPI and the configuration manager say of each
// device with Ostrel's vendor ID (platform/windows' facts), judged into
// findings. The judging is plain code, so it is tested over made-up devices on
// every system.

#include <vector>

#include <tarnwick/doctor/findings.h>
#include <tarnwick/system/usb_device_facts.h>

namespace tarnwick::doctor {

using WindowsDevice = windows::UsbDeviceFacts;

Findings JudgeWindowsDevices(const std::vector<WindowsDevice> &devices, bool driverPackage);

#ifdef _WIN32
// Those of this system, and its driver store.
Findings ExamineWindowsSystem();
#endif

}  // namespace tarnwick::doctor
