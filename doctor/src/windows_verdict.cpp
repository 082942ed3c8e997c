/*
 * Turns the raw facts about the connected devices into findings with a problem and a remedy in
 * words. Each device is matched to a known model by product ID, which also tells application from
 * bootloader mode, and is then judged on its problem code, bound driver and use by others. No
 * system call is made here, so the verdict depends on the arguments alone.
 */
#include <algorithm>
#include <cctype>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/doctor/windows_doctor.h>

namespace tarnwick::doctor {
namespace {

// CM_PROB_FAILED_INSTALL, CM_PROB_DISABLED, CM_PROB_FAILED_START and the like, as Device
// Manager names them.
std::string ProblemText(uint32_t code) {
  switch (code) {
    case 10:
      return "the device cannot start (code 10)";
    case 22:
      return "the device is disabled (code 22)";
    case 28:
      return "the drivers for the device are not installed (code 28)";
    case 43:
      return "Windows stopped the device because it reported problems (code 43)";
    case 45:
      return "the device is not connected (code 45)";
    default:
      return "Windows reports a problem with the device (code " + std::to_string(code) + ")";
  }
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The checks run from the most basic cause to the least, and the first that applies sets problem
// and fix. A device that passes them all keeps both as they were.
void Judge(DeviceFinding &d, bool inUse, bool driverPackage) {
  const std::string service = Lower(d.driver);
  // The application is reached through WinUSB; the bootloader through Windows' own HID driver.
  const bool rightDriver = d.mode == "application" ? service == "winusb" : service == "hidusb";
  // Set ahead of the early returns so that each verdict carries it. Use by another program does
  // not clear it.
  d.mayOpen = rightDriver && !d.problemCode;
  if (d.problemCode) {
    d.problem = ProblemText(*d.problemCode);
    // Code 22 comes first: a disabled device needs enabling even without the package. Code 10
    // gives the installer advice without the package and the replug advice with it.
    d.fix = *d.problemCode == 22 ? "enable it in Device Manager"
            : *d.problemCode == 28 || !driverPackage
                ? "install the update driver (run the Tarnwick installer again), then plug the "
                  "device in again"
                : "unplug the device and plug it in again; if that does not help, uninstall it in "
                  "Device Manager and plug it in again";
    return;
  }
  // A bootloader without a driver passes this by and is reported below as bound to "none".
  if (d.driver.empty() && d.mode == "application") {
    d.problem = "no driver is bound to the device";
    d.fix = driverPackage ? "unplug the device and plug it in again, so that Windows binds WinUSB"
                          : "install the update driver (run the Tarnwick installer again), then "
                            "plug the device in again";
    return;
  }
  if (!rightDriver) {
    d.problem = "the device is bound to the driver " + (d.driver.empty() ? "none" : d.driver) +
                ", not " + (d.mode == "application" ? "WinUSB" : "HidUsb");
    d.fix = d.mode == "application"
                ? "in Device Manager, update its driver to the Tarnwick WinUSB driver, or run the "
                  "Tarnwick installer again"
                : "in Device Manager, uninstall the device's driver, then plug it in again";
    return;
  }
  if (inUse) {
    d.problem = "another program is using the device";
    d.fix = "close that program, then try again";
  }
}

}  // namespace

Findings JudgeWindowsDevices(const std::vector<WindowsDevice> &devices, bool driverPackage) {
  Findings findings;
  findings.windows = true;
  findings.driverPackage = driverPackage;
  for (const WindowsDevice &seen : devices) {
    DeviceFinding d;
    for (const OstrelModel &model : kOstrelModels) {
      if (seen.productId != model.appProductId && seen.productId != model.bootloaderProductId) {
        continue;
      }
      d.model = std::string(model.name);
      d.mode = seen.productId == model.appProductId ? "application" : "bootloader";
    }
    // A product ID that matches no model leaves the name empty, and the device is left out.
    if (d.model.empty()) continue;
    d.vendorId = seen.vendorId;
    d.productId = seen.productId;
    d.port = seen.location;
    d.instanceId = seen.instanceId;
    d.driver = seen.service;
    d.problemCode = seen.problemCode;
    Judge(d, seen.inUse, driverPackage);
    findings.devices.push_back(std::move(d));
  }
  return findings;
}

}  // namespace tarnwick::doctor
