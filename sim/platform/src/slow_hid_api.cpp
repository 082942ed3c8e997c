#include "tarnwick/sim/slow_hid_api.h"

#include <thread>

namespace tarnwick::sim {

int SlowHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  // Runs on the update's worker thread; the window or console stays responsive.
  std::this_thread::sleep_for(pause_);
  return ForwardingHidApi::Write(device, data, length);
}

}  // namespace tarnwick::sim
