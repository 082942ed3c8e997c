#pragma once
// After program: the programmed device coming back in application mode, which
// shows that it runs its new firmware.

#include <optional>
#include <string>
#include <vector>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

// What tells the programmed device among the devices in application mode: its
// model; its place on the bus, where the platform can tell it from the HID path
// of the bootloader; and that it was not in application mode before the run,
// since a device of the same model that was is another one.
class ProgrammedDevice {
 public:
  // Lists the devices in application mode as they are now: before the run.
  ProgrammedDevice(AppModeDevice &apps, const BootloaderEntry &device);

  // The device, when it is in application mode now.
  std::optional<AppModeEntry> Find() const;

 private:
  AppModeDevice &apps_;
  uint16_t productId_;
  std::optional<std::string> location_;
  std::vector<std::string> before_;  // the locations of the devices of its model
};

struct ApplicationWait {
  std::optional<AppModeEntry> device;  // none: it did not come back
  bool interrupted = false;
};

// Looks for the device whenever devices may have come or gone (every poll
// period where that is not heard of) until the updater's application wait
// limit has passed or a signal arrived; the signal's listener wakes the sleeper.
ApplicationWait WaitForApplication(const ProgrammedDevice &device, Sleeper &sleeper,
                                   const frontend::Interruption *interruption);

}  // namespace tarnwick::flash
