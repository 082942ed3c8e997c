#pragma once
// --wait: a command waits for a device that it can use to be plugged in.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <tarnwick/flash/flash_run.h>

namespace tarnwick::flash {

// Which devices count for a command.
struct ArrivalWanted {
  bool applicationMode = false;  // a device in application mode that the selector matches
  bool bootloader = false;       // a device in bootloader mode that the selector matches
  DeviceSelector selector;
};

enum class Arrival { Present, TimedOut, Interrupted };

// Looks whenever devices may have come or gone, until a wanted device is
// present, limit has passed (kForever: no limit) or a signal arrived; the
// signal's listener must wake the sleeper. waiting is called once, before the
// first wait, when no wanted device is present at first.
Arrival WaitForArrival(const FlashPlatform &platform, const ArrivalWanted &wanted,
                       std::chrono::milliseconds limit, const frontend::Interruption *interruption,
                       const std::function<void()> &waiting = {});

// "no matching device arrived within 5 s. ..." for a wait that timed out.
std::string ArrivalTimeoutText(std::chrono::milliseconds limit);

}  // namespace tarnwick::flash
