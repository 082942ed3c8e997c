#pragma once
// The simulated platform as a program takes it: devices on a simulated bus of
// its own, the application-mode device and the hidapi stand-in over that bus,
// slowed or refused on request. No system hears of the bus: the waits are
// the given sleeper's.

#include <memory>
#include <optional>
#include <string>

#include <tarnwick/updater/platform_bundle.h>

#include "paced_hid_api.h"
#include "refusing_app_mode_device.h"
#include "simulated_app_mode_device.h"
#include "simulated_bus.h"
#include "simulated_hid_api.h"
#include "slow_hid_api.h"

namespace tarnwick::sim {

struct SimulatedPlatformOptions {
  // Each packet to a device waits a few milliseconds first.
  bool slow = false;
  // The devices are present, but this user may not open them.
  bool refused = false;
};

class SimulatedPlatform : public PlatformBundle {
 public:
  // sleeper: null for a sleeper of its own that sleeps for real. wire: with
  // slow, the devices at the pace of a full-speed wire on these buses instead
  // of the pause, and a read that gets nothing waits its time, as hidapi's does.
  SimulatedPlatform(SimulatedPlatformOptions options, std::optional<std::string> programFolder,
                    Sleeper *sleeper = nullptr, std::optional<BusModel> wire = std::nullopt);
  SimulatedPlatform(const SimulatedPlatform &) = delete;
  SimulatedPlatform &operator=(const SimulatedPlatform &) = delete;

  // Where the devices are plugged in.
  SimulatedBus &bus() { return bus_; }

  AppModeDevice &appDevice() override;
  const HidApi &hid() const override;
  Sleeper &sleeper() override { return *sleeper_; }
  std::optional<std::string> ProgramFolder() const override { return programFolder_; }

 private:
  SimulatedPlatformOptions options_;
  std::optional<std::string> programFolder_;
  std::unique_ptr<Sleeper> ownSleeper_;
  Sleeper *sleeper_;
  SimulatedBus bus_;
  SimulatedAppModeDevice appDevice_{bus_};
  SimulatedHidApi hid_{bus_};
  RefusingAppModeDevice refusing_{appDevice_};
  SlowHidApi slowHid_{hid_, kWatchablePacketPause};
  SlowHidApi timeouts_{hid_, std::chrono::milliseconds(0)};
  std::optional<PacedHidApi> wire_;
};

}  // namespace tarnwick::sim
