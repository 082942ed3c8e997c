#include <tarnwick/frontend/simulated_session.h>

#include <filesystem>
#include <stdexcept>

#include <tarnwick/sim/simulated_faults.h>

namespace tarnwick::console {
namespace {

// A file that is missing is made when the run ends; anything else there is read,
// or refused by the reader when it is not a regular file.
sim::DeviceSnapshot LoadSnapshot(const std::string &deviceFile) {
  std::error_code ignored;
  if (deviceFile.empty() || std::filesystem::status(deviceFile, ignored).type() ==
                                std::filesystem::file_type::not_found) {
    return {};
  }
  return sim::ReadDeviceFile(deviceFile);
}

// "KIND@N" aims at the first device, "KIND@N:sim:I" at the device on that port.
size_t FaultTarget(const std::string &fault, std::string &kind, size_t count) {
  const size_t colon = fault.find(':');
  kind = fault.substr(0, colon);
  if (colon == std::string::npos) return 0;
  const std::string port = fault.substr(colon + 1);
  for (size_t i = 0; i < count; ++i) {
    if (port == "sim:" + std::to_string(i)) return i;
  }
  throw std::invalid_argument("simulated fault \"" + fault + "\": no simulated device at \"" +
                              port + "\" (the ports are sim:0 to sim:" + std::to_string(count - 1) +
                              ")");
}

}  // namespace

std::string SimulatedSession::DeviceFileOf(const std::string &deviceFile, size_t index) {
  if (deviceFile.empty() || index == 0) return deviceFile;
  return deviceFile + "." + std::to_string(index);
}

SimulatedSession::SimulatedSession(const SimulationOptions &options)
    : SimulatedSession(options, LoadSnapshot(options.deviceFile)) {}

SimulatedSession::SimulatedSession(const SimulationOptions &options,
                                   const sim::DeviceSnapshot &snapshot)
    : deviceFile_(options.deviceFile),
      slow_(options.slow),
      refused_(options.refused),
      setup_(sim::SetupOptionsFor(snapshot)),
      timeouts_(setup_.hid, std::chrono::milliseconds(0)),
      wire_(timeouts_, std::chrono::milliseconds(1), {}, {options.buses, options.busBudget}),
      refusing_(setup_.appDevice) {
  sim::WriteFlash(setup_.device, snapshot);
  devices_.push_back(&setup_.device);
  for (int i = 1; i < options.count; ++i) {
    const sim::DeviceSnapshot more =
        LoadSnapshot(DeviceFileOf(deviceFile_, static_cast<size_t>(i)));
    sim::SimulatedDevice &device =
        setup_.bus.Add(sim::DemoDeviceConfig(sim::SetupOptionsFor(more)));
    sim::WriteFlash(device, more);
    devices_.push_back(&device);
  }
  for (const std::string &fault : options.faults) {
    std::string kind;
    const size_t target = FaultTarget(fault, kind, devices_.size());
    sim::ArmSimulatedFault(*devices_[target], kind);
  }
}

AppModeDevice &SimulatedSession::appDevice() {
  return refused_ ? static_cast<AppModeDevice &>(refusing_) : setup_.appDevice;
}

const HidApi &SimulatedSession::hid() const {
  return slow_ ? static_cast<const HidApi &>(wire_) : setup_.hid;
}

void SimulatedSession::Save() {
  if (deviceFile_.empty()) return;
  for (size_t i = 0; i < devices_.size(); ++i) {
    sim::WriteDeviceFile(DeviceFileOf(deviceFile_, i),
                         sim::TakeSnapshot(*devices_[i], sim::DemoDeviceConfig().arrays));
  }
}

}  // namespace tarnwick::console
