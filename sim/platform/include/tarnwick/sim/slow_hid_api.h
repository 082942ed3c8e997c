#pragma once
// --simulate-slow: the simulated device's hidapi with a pause before each
// packet, so that a person or a test can watch (or interrupt) the flash, and
// a silent device that keeps a read waiting for its whole time, as a real one does.

#include <chrono>

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::sim {

// The demo image takes about 800 packets: a flash of some three seconds.
inline constexpr std::chrono::milliseconds kWatchablePacketPause{4};

class SlowHidApi final : public ForwardingHidApi {
 public:
  SlowHidApi(const HidApi &inner, std::chrono::milliseconds pause)
      : ForwardingHidApi(inner), pause_(pause) {}

  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;

 private:
  std::chrono::milliseconds pause_;
};

}  // namespace tarnwick::sim
