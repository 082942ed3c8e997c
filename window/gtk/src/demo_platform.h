#pragma once
// --simulate: the demo device of the simulated platform, on a bus of the
// window's own so that the test can plug the device in late.

#include <tarnwick/sim/refusing_app_mode_device.h>
#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/simulated_bus.h>
#include <tarnwick/sim/simulated_hid_api.h>

#include <tarnwick/sim/slow_hid_api.h>

namespace tarnwick::gtk {

class DemoPlatform {
 public:
  // slow: each packet to the device waits a few milliseconds first; refused:
  // the device is present, but this user may not open it.
  DemoPlatform(bool pluggedIn, bool slow, bool refused);
  DemoPlatform(const DemoPlatform &) = delete;
  DemoPlatform &operator=(const DemoPlatform &) = delete;

  // Plugs the demo device in; later calls do nothing.
  void PlugIn();

  AppModeDevice &appDevice() {
    return refused_ ? static_cast<AppModeDevice &>(refusing_) : appDevice_;
  }
  const HidApi &hid() const { return slow_ ? static_cast<const HidApi &>(slowHid_) : hid_; }

 private:
  sim::SimulatedBus bus_;
  sim::SimulatedAppModeDevice appDevice_{bus_};
  sim::SimulatedHidApi hid_{bus_};
  sim::RefusingAppModeDevice refusing_{appDevice_};
  sim::SlowHidApi slowHid_;
  bool slow_;
  bool refused_;
  bool pluggedIn_ = false;
};

}  // namespace tarnwick::gtk
