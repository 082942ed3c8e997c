/*
 * Owns the simulated devices in plug-in order and tells a listener when one is added or restarts.
 * One mutex guards the device list and another the listener, and the change count is atomic.
 */
#include <tarnwick/sim/simulated_bus.h>

namespace tarnwick::sim {

SimulatedDevice &SimulatedBus::Add(DeviceConfig config) {
  SimulatedDevice *added = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Each device has its own allocation, so the references handed out stay valid when the vector
    // grows.
    devices_.push_back(std::make_unique<SimulatedDevice>(std::move(config)));
    added = devices_.back().get();
  }
  added->SetRestartObserver([this] { NoteChange(); });
  NoteChange();
  return *added;
}

std::string SimulatedSerial(size_t index) {
  std::string digits = std::to_string(index);
  // Pads to four digits and keeps longer numbers whole: 12 gives SIM0012, 12345 gives SIM12345.
  return "SIM" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

std::vector<SimulatedDevice *> SimulatedBus::Devices() const {
  std::lock_guard lock(mutex_);
  std::vector<SimulatedDevice *> out;
  out.reserve(devices_.size());
  for (const auto &d : devices_) out.push_back(d.get());
  return out;
}

SimulatedDevice *SimulatedBus::Device(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < devices_.size() ? devices_[index].get() : nullptr;
}

void SimulatedBus::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void SimulatedBus::NoteChange() {
  ++changes_;
  std::lock_guard lock(listenerMutex_);
  if (listener_) listener_();
}

}  // namespace tarnwick::sim
