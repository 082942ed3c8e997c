/*
 * Sets up simulated devices on one platform, fills each from its own file and arms the requested
 * faults. The constructor does all the loading; Save writes the devices' state back and has to be
 * called for changes to be kept. The order in devices_ ties everything together: the same index
 * picks the device, its file and its "sim:I" port.
 */
#include <tarnwick/frontend/simulated_session.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::frontend {
namespace {

// A file that is missing is made when the run ends; anything else there is read,
// or refused by the reader when it is not a regular file.
sim::DeviceSnapshot LoadSnapshot(const std::string &deviceFile) {
  std::error_code ignored;
  // Only a path that is surely absent gives an empty snapshot; when status fails for another
  // reason, ReadDeviceFile gets to deal with the path.
  if (deviceFile.empty() || std::filesystem::status(deviceFile, ignored).type() ==
                                std::filesystem::file_type::not_found) {
    return {};
  }
  return sim::ReadDeviceFile(deviceFile);
}

// "KIND@N" aims at the first device, "KIND@N:sim:I" at the device on that port.
size_t FaultTarget(const std::string &fault, std::string &kind, size_t count) {
  // Splits at the first colon only: "KIND@2:sim:1" gives the kind "KIND@2" and the port "sim:1",
  // which is index 1.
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
  // The first device keeps the plain name, so three devices on "d.json" use "d.json", "d.json.1"
  // and "d.json.2".
  if (deviceFile.empty() || index == 0) return deviceFile;
  return deviceFile + "." + std::to_string(index);
}

SimulatedSession::SimulatedSession(const SimulationOptions &options,
                                   std::optional<std::string> programFolder, Sleeper *sleeper)
    : deviceFile_(options.deviceFile),
      platform_({options.slow, options.refused}, std::move(programFolder), sleeper,
                sim::BusModel{options.buses, options.busBudget}) {
  // A count below 1 still makes one device, so devices_[0] exists for faults without a port.
  for (int i = 0; i < std::max(options.count, 1); ++i) {
    const sim::DeviceSnapshot snapshot =
        LoadSnapshot(DeviceFileOf(deviceFile_, static_cast<size_t>(i)));
    sim::SimulatedDevice &device =
        platform_.bus().Add(sim::DemoDeviceConfig(sim::SetupOptionsFor(snapshot)));
    sim::WriteFlash(device, snapshot);
    devices_.push_back(&device);
  }
  // Runs after all devices are added, because a fault may name any of them.
  for (const std::string &fault : options.faults) {
    std::string kind;
    const size_t target = FaultTarget(fault, kind, devices_.size());
    sim::ArmSimulatedFault(*devices_[target], kind);
  }
}

void SimulatedSession::Save() {
  if (deviceFile_.empty()) return;
  for (size_t i = 0; i < devices_.size(); ++i) {
    sim::WriteDeviceFile(DeviceFileOf(deviceFile_, i),
                         sim::TakeSnapshot(*devices_[i], sim::DemoDeviceConfig().arrays));
  }
}

}  // namespace tarnwick::frontend
