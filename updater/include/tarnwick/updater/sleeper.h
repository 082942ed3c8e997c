#pragma once
// The waits of the monitor and the poll go through this, so that tests run at
// full speed and a platform that hears of arriving devices need not poll.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarnwick {

// Whose search a wait is for: the monitor's or the poll's.
enum class DeviceWait { ApplicationMode, Bootloader };

inline constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // Waits until devices of this kind may have come or gone since the last
  // search, or Wake ends the wait, but never longer than atMost (kForever: no
  // limit). Returns the time waited. Where arrivals are not heard of, the
  // wait is one period, so the caller searches every period.
  virtual std::chrono::milliseconds WaitForDevices(DeviceWait kind,
                                                   std::chrono::milliseconds period,
                                                   std::chrono::milliseconds atMost);

  // Ends the waits under way at once; a kind that is not waiting ends its
  // next wait at once instead. For the stop sequence and the restart request.
  virtual void Wake() {}
};

// Sleeps for real; Wake ends a sleep under way, or the next one when none is,
// so that the stop sequence never waits out a period.
class ThreadSleeper : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override;
  void Wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  uint64_t wakes_ = 0;
  int sleeping_ = 0;
  bool pending_ = false;  // a Wake that came while no one slept
};

}  // namespace tarnwick
