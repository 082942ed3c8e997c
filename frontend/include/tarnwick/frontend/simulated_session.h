#pragma once
// The demo devices as the simulation options ask for them: loaded from their
// files, with their faults armed, at the wire's pace or refused, as the program's platform;
// saved back when the run is over.

#include <optional>
#include <string>
#include <vector>

#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_platform.h>

namespace tarnwick::frontend {

class SimulatedSession final : public PlatformBundle {
 public:
  // Throws std::runtime_error or std::invalid_argument for a bad device file
  // or fault. The waits are sleeper's; null: a sleeper that sleeps for real.
  explicit SimulatedSession(const SimulationOptions &options,
                            std::optional<std::string> programFolder = std::nullopt,
                            Sleeper *sleeper = nullptr);
  SimulatedSession(const SimulatedSession &) = delete;
  SimulatedSession &operator=(const SimulatedSession &) = delete;

  // In port order: the device at sim:I is devices()[I].
  const std::vector<sim::SimulatedDevice *> &devices() const { return devices_; }
  AppModeDevice &appDevice() override { return platform_.appDevice(); }
  const HidApi &hid() const override { return platform_.hid(); }
  Sleeper &sleeper() override { return platform_.sleeper(); }
  std::optional<std::string> ProgramFolder() const override { return platform_.ProgramFolder(); }

  // Writes the devices to the options' files; nothing without one.
  void Save() override;

  // Where the device at sim:I is kept: FILE for the first, FILE.I for the others.
  static std::string DeviceFileOf(const std::string &deviceFile, size_t index);

 private:
  std::string deviceFile_;
  sim::SimulatedPlatform platform_;
  std::vector<sim::SimulatedDevice *> devices_;
};

}  // namespace tarnwick::frontend
