#pragma once
// The simulated devices' hidapi at the pace of a full-speed wire. Each report
// is one interrupt transaction in a 1 ms frame: a report written goes out in
// the next frame with room for it, and its answer comes in a later frame with
// room. The devices sit on buses (device sim:I on bus I mod buses), and a bus
// carries at most `budget` transactions of up to 64 bytes in a frame (a
// full-speed bus gives periodic transfers 90 % of its frame: 19 of them),
// given in the order they are asked for, so the devices with one due share it
// fairly. Off unless asked for (--simulate-slow, benchmarks).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <tarnwick/transport/forwarding_hid_api.h>

namespace tarnwick::sim {

// The clock and the wait of the wire, apart so that a test runs the frames
// without waiting; empty ones are the steady clock and a real sleep.
struct WireTime {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::time_point)> sleepUntil;
};

struct BusModel {
  int buses = 1;
  int budget = 19;  // transactions per bus and frame
};

class PacedHidApi final : public ForwardingHidApi {
 public:
  using Clock = std::chrono::steady_clock;

  PacedHidApi(const HidApi &inner, std::chrono::microseconds frame = std::chrono::milliseconds(1),
              WireTime time = {}, BusModel model = {});

  hid_device *OpenPath(const char *path) const override;
  int Write(hid_device *device, const unsigned char *data, size_t length) const override;
  int ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                  int milliseconds) const override;
  void Close(hid_device *device) const override;

 private:
  // The first frame from `from` on with room on the bus, taken; with mutex_ held.
  int64_t Claim(size_t bus, int64_t from) const;
  Clock::time_point Start(int64_t frame) const { return epoch_ + frame * frame_; }

  std::chrono::microseconds frame_;
  WireTime time_;
  BusModel model_;
  // Frames are counted from here, like the bus's start-of-frame clock.
  Clock::time_point epoch_;
  mutable std::mutex mutex_;
  // Per open device: its bus, and the frame its last report's answer comes in.
  mutable std::map<hid_device *, size_t> busOf_;
  mutable std::map<hid_device *, int64_t> answerFrame_;
  // Per bus: the transactions given in each frame to come.
  mutable std::vector<std::map<int64_t, int>> taken_;
};

// Virtual time for runs side by side on the wire: it stands still while any
// of the parties works, and jumps to the earliest wake-up once all of them
// wait, so a benchmark of many devices measures the wire's time at full speed.
// Only the wire's waits may block a party; a party that blocks elsewhere
// holds the time still until it goes on.
class VirtualWireClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit VirtualWireClock(int parties) : parties_(parties) {}
  WireTime Time();
  Clock::time_point Now() const;
  // A party that is done: the time no longer waits for it.
  void Leave();

 private:
  void SleepUntil(Clock::time_point until);
  void AdvanceIfAllWait();  // with mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable moved_;
  Clock::time_point now_ = Clock::now();
  int parties_;
  int waiting_ = 0;
  std::multiset<Clock::time_point> wakeUps_;
};

}  // namespace tarnwick::sim
