#pragma once
// The simulated USB: the devices that are plugged in. The simulated
// application-mode device and the hidapi stand-in both search this bus.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

// The serial number of the device at "sim:index", in either mode: "SIM0000" for sim:0.
std::string SimulatedSerial(size_t index);

class SimulatedBus {
 public:
  // Plugs a new device in; the reference stays valid as long as the bus lives.
  SimulatedDevice &Add(DeviceConfig config = {});
  // Devices in plug-in order; index i is the device the stand-in names "sim:i".
  std::vector<SimulatedDevice *> Devices() const;
  SimulatedDevice *Device(size_t index) const;

  // Counts what a search could see change: a device plugged in or restarted
  // (it leaves, to come back in its new mode).
  uint64_t Changes() const { return changes_; }
  // Called after each change; a restart calls it with that device's mutex
  // held, so it must not call into the bus or its devices.
  void SetChangeListener(std::function<void()> listener);

 private:
  void NoteChange();

  std::atomic<uint64_t> changes_{0};
  std::mutex listenerMutex_;
  std::function<void()> listener_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<SimulatedDevice>> devices_;
};

}  // namespace tarnwick::sim
