#include <tarnwick/sim/simulated_platform.h>

namespace tarnwick::sim {

SimulatedPlatform::SimulatedPlatform(SimulatedPlatformOptions options,
                                     std::optional<std::string> programFolder, Sleeper *sleeper,
                                     std::optional<BusModel> wire)
    : options_(options),
      programFolder_(std::move(programFolder)),
      ownSleeper_(sleeper == nullptr ? std::make_unique<ThreadSleeper>() : nullptr),
      sleeper_(sleeper == nullptr ? ownSleeper_.get() : sleeper) {
  // Built over timeouts_, whose pause is 0: an empty read still waits its time, but no fixed pause
  // adds to the wire's pace.
  if (wire) wire_.emplace(timeouts_, std::chrono::milliseconds(1), WireTime{}, *wire);
}

AppModeDevice &SimulatedPlatform::appDevice() {
  return options_.refused ? static_cast<AppModeDevice &>(refusing_) : appDevice_;
}

const HidApi &SimulatedPlatform::hid() const {
  if (!options_.slow) return hid_;
  return wire_ ? static_cast<const HidApi &>(*wire_) : slowHid_;
}

}  // namespace tarnwick::sim
