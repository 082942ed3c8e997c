#pragma once
// Everything a program takes from the system it runs on, or from the
// simulated one: each platform layer makes one (tarnwick/system/system_platform.h,
// tarnwick/sim/simulated_platform.h), the program picks one and passes it down.

#include <optional>
#include <string>

#include <tarnwick/transport/hid_api.h>

#include "app_mode_device.h"
#include "sleeper.h"

namespace tarnwick {

// Who waits for devices, which picks the sleeper.
enum class DeviceWaits {
  // One monitor and one poll at a time, each waiting for its own kind (the
  // console and the windows).
  OneWaiterPerKind,
  // Searches on several threads at once (tarnwick-flash's --all and watch).
  ManyThreads,
};

class PlatformBundle {
 public:
  virtual ~PlatformBundle() = default;

  virtual AppModeDevice &appDevice() = 0;
  virtual const HidApi &hid() const = 0;
  virtual Sleeper &sleeper() = 0;
  // The folder of the program's own files, with its trailing separator, in
  // the library's path encoding; none when the system does not tell it.
  virtual std::optional<std::string> ProgramFolder() const = 0;

  // Takes the right to open bootloaders and restart devices, for as long as
  // the bundle lives, where the system gives it to one program at a time.
  // program: this program's file name. Empty when held; else what to tell
  // the user.
  virtual std::string HoldFlashing(const std::string & /*program*/) { return {}; }

  // Keeps what the run leaves behind (the simulated devices' files); the
  // system keeps nothing.
  virtual void Save() {}
};

}  // namespace tarnwick
