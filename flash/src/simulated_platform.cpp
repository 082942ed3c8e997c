#include "simulated_platform.h"

#include <chrono>
#include <filesystem>

#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/sim/slow_hid_api.h>

#include "simulated_app_mode_lister.h"

namespace tarnwick::flash {
namespace {

// As the console's: the demo image's flash takes some three seconds.
constexpr std::chrono::milliseconds kSlowPacketPause{4};

}  // namespace

int RunOnSimulatedDevice(const Simulation &simulation, const PlatformBody &body) {
  const bool keep = !simulation.deviceFile.empty();
  sim::DeviceSnapshot snapshot;
  if (keep && std::filesystem::exists(simulation.deviceFile)) {
    snapshot = sim::ReadDeviceFile(simulation.deviceFile);
  }
  sim::SimulatedSetup setup(sim::SetupOptionsFor(snapshot));
  sim::WriteFlash(setup.device, snapshot);
  for (const std::string &fault : simulation.faults) sim::ArmSimulatedFault(setup.device, fault);
  SimulatedAppModeLister lister(setup.bus);
  const sim::SlowHidApi slowHid(setup.hid, kSlowPacketPause);
  const HidApi &hid = simulation.slow ? static_cast<const HidApi &>(slowHid) : setup.hid;
  const auto save = [&] {
    if (!keep) return;
    const auto &arrays = sim::DemoDeviceConfig().arrays;
    sim::WriteDeviceFile(simulation.deviceFile, sim::TakeSnapshot(setup.device, arrays));
  };
  int code = 0;
  try {
    code = body(setup.appDevice, lister, hid);
  } catch (...) {
    save();
    throw;
  }
  save();
  return code;
}

}  // namespace tarnwick::flash
