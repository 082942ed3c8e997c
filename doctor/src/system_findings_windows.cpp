/*
 * Lists the USB devices through the system API, judges them together with the presence of the
 * driver package and renders the findings as JSON. The root argument is ignored here.
 */
#include <nlohmann/json.hpp>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/doctor/windows_doctor.h>
#include <tarnwick/windows/ostrel_devices.h>
#include <tarnwick/windows/system_windows_usb_api.h>

namespace tarnwick::doctor {

Findings ExamineWindowsSystem() {
  const windows::SystemWindowsUsbApi api;
  return JudgeWindowsDevices(windows::ListOstrelUsbDevices(api), windows::DriverPackagePresent());
}

// Windows' doctor asks the configuration manager, not files.
Findings ExamineThisSystem(const std::string &) { return ExamineWindowsSystem(); }

nlohmann::json SystemFindingsJson() { return FindingsJson(ExamineThisSystem()); }

}  // namespace tarnwick::doctor
