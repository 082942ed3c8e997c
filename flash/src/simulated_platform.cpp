/*
 * Runs a body of work on simulated devices in place of real ones. RunOnSimulatedDevice builds the
 * session, the lister and, if arrivals are asked for, an operator that swaps devices at their
 * ports, then passes them to the body. The session is saved however the body ends.
 */
#include <tarnwick/flash/simulated_platform.h>

#include <stdexcept>

#include <tarnwick/flash/simulated_app_mode_lister.h>
#include <tarnwick/frontend/simulated_session.h>

namespace tarnwick::flash {
namespace {

// --simulate-arrivals: the operator unplugs each device once the station has
// recorded it, and plugs the next one in at its port after the gap.
class SimulatedArrivals final : public StationOperator {
 public:
  SimulatedArrivals(const console::SimulatedSession &session,
                    const console::SimulationOptions &simulation, Sleeper &sleeper)
      : devices_(session.devices()),
        arrived_(static_cast<int>(devices_.size())),
        total_(simulation.arrivals),
        gap_(simulation.arrivalGapMs),
        sleeper_(sleeper) {}

  // With 2 devices and 5 arrivals, arrived_ starts at 2, so the first three calls plug in a new
  // device and later ones just leave the port empty. False means that no device has this port.
  bool TakeAway(const std::string &port) override {
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (port != "sim:" + std::to_string(i)) continue;
      devices_[i]->Unplug();
      if (arrived_ >= total_) return true;
      if (gap_.count() > 0) sleeper_.Sleep(gap_);
      devices_[i]->PlugInNew();
      ++arrived_;
      return true;
    }
    return false;
  }

 private:
  const std::vector<sim::SimulatedDevice *> &devices_;
  int arrived_;
  const int total_;
  const std::chrono::milliseconds gap_;
  Sleeper &sleeper_;
};

}  // namespace

int RunOnSimulatedDevice(const console::SimulationOptions &simulation, Sleeper &sleeper,
                         const PlatformBody &body) {
  // Checked before the session exists, so a refused option saves nothing. Zero arrivals means no
  // operator, and the body then gets a null pointer.
  if (simulation.arrivals != 0 && simulation.arrivals < simulation.count) {
    throw std::invalid_argument("--simulate-arrivals " + std::to_string(simulation.arrivals) +
                                " is fewer than the " + std::to_string(simulation.count) +
                                " devices of --simulate-count, which arrive first");
  }
  console::SimulatedSession session(simulation);
  SimulatedAppModeLister lister(session.setup().bus);
  SimulatedArrivals arrivals(session, simulation, sleeper);
  StationOperator *hands = simulation.arrivals != 0 ? &arrivals : nullptr;
  int code = 0;
  try {
    code = body(session.appDevice(), lister, session.hid(), sleeper, hands);
  } catch (...) {
    // Saved here as well, so that what the devices went through before the exception is kept.
    session.Save();
    throw;
  }
  session.Save();
  return code;
}

}  // namespace tarnwick::flash
