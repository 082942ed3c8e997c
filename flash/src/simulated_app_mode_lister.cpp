/*
 * Lists the simulated bus's devices that are in application mode, naming each by its index on the
 * bus, as in "sim:0" and "sim:1".
 */
#include <tarnwick/flash/simulated_app_mode_lister.h>

#include <array>

#include <tarnwick/device/device_descriptor.h>

namespace tarnwick::flash {

std::vector<AppModeEntry> SimulatedAppModeLister::List() {
  std::vector<AppModeEntry> entries;
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    sim::SimulatedDevice &device = *devices[i];
    if (device.Enumerate() != sim::Mode::Application) continue;
    // The index counts skipped devices too, so a device keeps its name when the mode of another
    // changes.
    AppModeEntry entry{kOstrelVendorId, device.ProductId(), "sim:" + std::to_string(i), {}};
    std::array<uint8_t, kDeviceDescriptorSize> bytes{};
    // Without a full descriptor the device is still listed, only without a version.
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

}  // namespace tarnwick::flash
