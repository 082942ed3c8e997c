/*
 * Lists and restarts simulated devices in application mode. A device's place is "sim:" and its
 * index on the bus, and List, LocationOf and RestartAt share that form, so a location from one can
 * be handed to another.
 */
#include <tarnwick/flash/simulated_app_mode_lister.h>

#include <array>
#include <cstdio>

#include <tarnwick/device/device_descriptor.h>

namespace tarnwick::flash {

std::vector<AppModeEntry> SimulatedAppModeLister::List() {
  std::vector<AppModeEntry> entries;
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    sim::SimulatedDevice &device = *devices[i];
    if (device.Enumerate() != sim::Mode::Application) continue;
    // The index counts devices in other modes too: if device 0 is skipped, device 1 is still
    // "sim:1".
    AppModeEntry entry{kOstrelVendorId, device.ProductId(), "sim:" + std::to_string(i), {}};
    std::array<uint8_t, kDeviceDescriptorSize> bytes{};
    // A short or failed read leaves the version empty, but the device is still listed.
    if (device.ReadDeviceDescriptor(bytes) == static_cast<int>(bytes.size())) {
      entry.version = ParseDeviceDescriptor(bytes)->bcdDevice;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::optional<std::string> SimulatedAppModeLister::LocationOf(const std::string &hidPath) const {
  if (!hidPath.starts_with("sim:")) return std::nullopt;
  return hidPath;
}

RestartOutcome SimulatedAppModeLister::RestartAt(const std::string &location) {
  size_t index = 0;
  int consumed = 0;
  // %n stores how many characters were read and isn't counted in the return value. "sim:12" reads
  // 6 and ends there, while "sim:1x" stops at the x and is turned down.
  if (std::sscanf(location.c_str(), "sim:%zu%n", &index, &consumed) != 1 ||
      location[static_cast<size_t>(consumed)] != '\0') {
    return RestartOutcome::NoDevice;
  }
  sim::SimulatedDevice *device = bus_.Device(index);
  if (device == nullptr || device->CurrentMode() != sim::Mode::Application) {
    return RestartOutcome::NoDevice;
  }
  ++restartRequests_;
  device->ControlRequest(kRestartRequestBytes);
  return RestartOutcome::Sent;
}

}  // namespace tarnwick::flash
