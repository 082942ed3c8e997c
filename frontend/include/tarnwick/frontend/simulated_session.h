#pragma once
// The demo device as the simulation options ask for it: loaded from its file,
// with its faults armed, at the wire's pace or refused; saved back when the run is over.

#include <string>
#include <vector>

#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/sim/refusing_app_mode_device.h>
#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/sim/paced_hid_api.h>
#include <tarnwick/sim/slow_hid_api.h>

namespace tarnwick::console {

class SimulatedSession {
 public:
  // Throws std::runtime_error or std::invalid_argument for a bad device file or fault.
  explicit SimulatedSession(const SimulationOptions &options);
  SimulatedSession(const SimulatedSession &) = delete;
  SimulatedSession &operator=(const SimulatedSession &) = delete;

  sim::SimulatedSetup &setup() { return setup_; }
  // In port order: the device at sim:I is devices()[I].
  const std::vector<sim::SimulatedDevice *> &devices() const { return devices_; }
  AppModeDevice &appDevice();
  const HidApi &hid() const;

  // Writes the devices to the options' files; nothing without one.
  void Save();

  // Where the device at sim:I is kept: FILE for the first, FILE.I for the others.
  static std::string DeviceFileOf(const std::string &deviceFile, size_t index);

 private:
  SimulatedSession(const SimulationOptions &options, const sim::DeviceSnapshot &snapshot);

  std::string deviceFile_;
  bool slow_;
  bool refused_;
  sim::SimulatedSetup setup_;
  sim::SlowHidApi timeouts_;  // a read that gets nothing waits its time, as hidapi's does
  sim::PacedHidApi wire_;
  sim::RefusingAppModeDevice refusing_;
  std::vector<sim::SimulatedDevice *> devices_;
};

}  // namespace tarnwick::console
