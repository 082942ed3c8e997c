#include "simulated_app_mode_lister.h"

#include <array>

namespace tarnwick::flash {

std::vector<AppModeEntry> SimulatedAppModeLister::List() {
  std::vector<AppModeEntry> entries;
  const std::vector<sim::SimulatedDevice *> devices = bus_.Devices();
  for (size_t i = 0; i < devices.size(); ++i) {
    sim::SimulatedDevice &device = *devices[i];
    if (device.CurrentMode() != sim::Mode::Application) continue;
    AppModeEntry entry{kOstrelVendorId, device.ProductId(), "sim:" + std::to_string(i), {}};
    std::array<uint8_t, 18> descriptor{};
    if (device.ReadDeviceDescriptor(descriptor) == 18) {
      entry.version = static_cast<uint16_t>(descriptor[12] | (descriptor[13] << 8));
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace tarnwick::flash
