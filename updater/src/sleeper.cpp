/*
 * Waits for the shorter of the caller's period and limit, and returns the time asked for, not a
 * measured one.
 */
#include "tarnwick/updater/sleeper.h"

#include <algorithm>

namespace tarnwick {

std::chrono::milliseconds Sleeper::WaitForDevices(DeviceWait, std::chrono::milliseconds period,
                                                  std::chrono::milliseconds atMost) {
  const std::chrono::milliseconds duration = std::min(period, atMost);
  Sleep(duration);
  return duration;
}

}  // namespace tarnwick
