#pragma once
// --check: whether an update is due for the device present, without asking
// or touching it (fwupdmgr get-updates' habit). It reads what a search reads:
// the device descriptor in application mode, the IDs in bootloader mode.

#include <chrono>
#include <iosfwd>
#include <optional>

#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/transport/hid_api.h>
#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::console {

struct CheckOptions {
  bool json = false;  // one JSON object on out, and nothing else there
  // --wait SECONDS: wait that long at most for a device; none: the devices present now.
  std::optional<std::chrono::milliseconds> wait = std::nullopt;
  frontend::Interruption *interruption = nullptr;  // ends a wait
};

// The update was not offered, only found to be due.
inline constexpr int kExitUpdateAvailable = frontend::kExitDeclined;

// kExitUpToDate (0), kExitUpdateAvailable (7) or kExitNoDevice (3).
int RunCheck(AppModeDevice &apps, const HidApi &hid, Sleeper &sleeper, const CheckOptions &options,
             std::ostream &out, std::ostream &err);

}  // namespace tarnwick::console
