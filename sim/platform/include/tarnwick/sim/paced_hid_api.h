#pragma once
// The simulated device's hidapi at the pace of the wire: a full-speed
// interrupt endpoint moves one report per 1 ms frame each way, so a report
// written goes out at the next frame boundary and its answer can be read one
// frame later. Off unless asked for (benchmarks).

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::sim {

// The clock and the wait of the wire, apart so that a test runs the frames
// without waiting; empty ones are the steady clock and a real sleep.
struct WireTime {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::time_point)> sleepUntil;
};

class PacedHidApi final : public ForwardingHidApi {
 public:
  using Clock = std::chrono::steady_clock;

  PacedHidApi(const HidApi &inner, std::chrono::microseconds frame = std::chrono::milliseconds(1),
              WireTime time = {});

  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  void Close(hid_device *device) const override;

 private:
  std::chrono::microseconds frame_;
  WireTime time_;
  // Frames are counted from here, like the bus's start-of-frame clock.
  Clock::time_point epoch_;
  mutable std::mutex mutex_;
  // Per open device: when the answer to the last report written can be read.
  mutable std::map<hid_device *, Clock::time_point> answerDue_;
};

}  // namespace tarnwick::sim
