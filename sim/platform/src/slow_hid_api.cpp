#include "tarnwick/sim/slow_hid_api.h"

#include <thread>

namespace tarnwick::sim {

int SlowHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  // Runs on the update's worker thread; the window or console stays responsive.
  std::this_thread::sleep_for(pause_);
  return ForwardingHidApi::Write(device, data, length);
}

int SlowHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                            int milliseconds) const {
  const int received = ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
  if (received == 0 && milliseconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  return received;
}

}  // namespace tarnwick::sim
