#pragma once
// The simulated USB: the devices that are plugged in. The simulated
// application-mode device and the hidapi stand-in both search this bus.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

class SimulatedBus {
 public:
  // Plugs a new device in; the reference stays valid as long as the bus lives.
  SimulatedDevice &Add(DeviceConfig config = {});
  // Devices in plug-in order; index i is the device the stand-in names "sim:i".
  std::vector<SimulatedDevice *> Devices() const;
  SimulatedDevice *Device(size_t index) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<SimulatedDevice>> devices_;
};

}  // namespace tarnwick::sim
