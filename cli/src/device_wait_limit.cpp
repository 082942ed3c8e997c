/*
 * Charges waits for application-mode devices against a time limit and calls back once when it is
 * used up; other waits go straight to the inner sleeper.
 */
#include "device_wait_limit.h"

#include <algorithm>
#include <utility>

namespace tarnwick::console {

std::chrono::milliseconds DeviceWaitLimit::WaitForDevices(DeviceWait kind,
                                                          std::chrono::milliseconds period,
                                                          std::chrono::milliseconds atMost) {
  if (kind != DeviceWait::ApplicationMode || !passed_) {
    return inner_.WaitForDevices(kind, period, atMost);
  }
  const std::chrono::milliseconds waited =
      inner_.WaitForDevices(kind, period, std::min(atMost, left_));
  // The min keeps left_ from going below zero: with 300 ms left and 500 ms reported, 300 is taken
  // off and 0 remains.
  left_ -= std::min(waited, left_);
  // passed_ is emptied before the call, so later waits take the early return above.
  if (left_.count() == 0) std::exchange(passed_, {})();
  return waited;
}

}  // namespace tarnwick::console
