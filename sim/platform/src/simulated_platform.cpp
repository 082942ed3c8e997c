#include <tarnwick/sim/simulated_platform.h>

namespace tarnwick::sim {

SimulatedPlatform::SimulatedPlatform(SimulatedPlatformOptions options,
                                     std::optional<std::string> programFolder, Sleeper *sleeper)
    : options_(options),
      programFolder_(std::move(programFolder)),
      ownSleeper_(sleeper == nullptr ? std::make_unique<ThreadSleeper>() : nullptr),
      sleeper_(sleeper == nullptr ? ownSleeper_.get() : sleeper) {}

AppModeDevice &SimulatedPlatform::appDevice() {
  return options_.refused ? static_cast<AppModeDevice &>(refusing_) : appDevice_;
}

const HidApi &SimulatedPlatform::hid() const {
  return options_.slow ? static_cast<const HidApi &>(slowHid_) : hid_;
}

}  // namespace tarnwick::sim
