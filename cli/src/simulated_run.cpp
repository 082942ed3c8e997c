#include "simulated_run.h"

#include <chrono>
#include <filesystem>

#include <tarnwick/sim/refusing_app_mode_device.h>
#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/sim/slow_hid_api.h>

namespace tarnwick::console {
namespace {

// About 800 packets in the demo image: a flash of some three seconds.
constexpr std::chrono::milliseconds kSlowPacketPause{4};

}  // namespace

int RunSimulated(const SimulatedRun &run, Sleeper &sleeper, const std::string &programFolder,
                 const RunOptions &options, std::istream &in, std::ostream &out) {
  const bool keep = !run.deviceFile.empty();
  sim::DeviceSnapshot snapshot;
  if (keep && std::filesystem::exists(run.deviceFile)) {
    snapshot = sim::ReadDeviceFile(run.deviceFile);
  }
  sim::SimulatedSetup setup(sim::SetupOptionsFor(snapshot));
  sim::WriteFlash(setup.device, snapshot);
  for (const std::string &fault : run.faults) sim::ArmSimulatedFault(setup.device, fault);

  const sim::SlowHidApi slowHid(setup.hid, kSlowPacketPause);
  const HidApi &hid = run.slow ? static_cast<const HidApi &>(slowHid) : setup.hid;
  sim::RefusingAppModeDevice refusing(setup.appDevice);
  AppModeDevice &appDevice = run.refused ? static_cast<AppModeDevice &>(refusing) : setup.appDevice;
  const int code = RunConsole({appDevice, hid, sleeper, programFolder}, options, in, out);
  if (keep) {
    sim::WriteDeviceFile(run.deviceFile,
                         sim::TakeSnapshot(setup.device, sim::DemoDeviceConfig().arrays));
  }
  return code;
}

}  // namespace tarnwick::console
