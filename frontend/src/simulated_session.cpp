/*
 * Builds the simulated device for a run and hands out the interfaces to it. The public constructor
 * loads the snapshot; the private one makes the setup from it, writes its flash and arms the
 * faults. The slow and refusing wrappers are built in either case around that same setup, and the
 * options only choose whether hid and appDevice return them.
 */
#include <tarnwick/frontend/simulated_session.h>

#include <filesystem>

#include <tarnwick/sim/simulated_faults.h>

namespace tarnwick::console {
namespace {

// A file that is missing is made when the run ends; anything else there is read,
// or refused by the reader when it is not a regular file.
sim::DeviceSnapshot LoadSnapshot(const std::string &deviceFile) {
  // Keeps status from throwing; an error other than a missing file falls through to the reader.
  std::error_code ignored;
  if (deviceFile.empty() || std::filesystem::status(deviceFile, ignored).type() ==
                                std::filesystem::file_type::not_found) {
    return {};
  }
  return sim::ReadDeviceFile(deviceFile);
}

}  // namespace

SimulatedSession::SimulatedSession(const SimulationOptions &options)
    : SimulatedSession(options, LoadSnapshot(options.deviceFile)) {}

SimulatedSession::SimulatedSession(const SimulationOptions &options,
                                   const sim::DeviceSnapshot &snapshot)
    : deviceFile_(options.deviceFile),
      slow_(options.slow),
      refused_(options.refused),
      setup_(sim::SetupOptionsFor(snapshot)),
      slowHid_(setup_.hid, sim::kWatchablePacketPause),
      refusing_(setup_.appDevice) {
  sim::WriteFlash(setup_.device, snapshot);
  for (const std::string &fault : options.faults) sim::ArmSimulatedFault(setup_.device, fault);
}

AppModeDevice &SimulatedSession::appDevice() {
  // The cast to the base class lets both branches yield one reference type.
  return refused_ ? static_cast<AppModeDevice &>(refusing_) : setup_.appDevice;
}

const HidApi &SimulatedSession::hid() const {
  return slow_ ? static_cast<const HidApi &>(slowHid_) : setup_.hid;
}

void SimulatedSession::Save() {
  if (deviceFile_.empty()) return;
  sim::WriteDeviceFile(deviceFile_,
                       sim::TakeSnapshot(setup_.device, sim::DemoDeviceConfig().arrays));
}

}  // namespace tarnwick::console
