/*
 * Ends a wait for devices as soon as a change is heard. Heard and Wake raise counters under the
 * mutex and then notify; WaitForDevices compares them with those its own thread saw last, or
 * leaves the wait to the base class while nothing is listening.
 */
#include "tarnwick/updater/hearing_sleeper.h"

namespace tarnwick {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds HearingSleeper::WaitForDevices(DeviceWait kind,
                                                         std::chrono::milliseconds period,
                                                         std::chrono::milliseconds atMost) {
  if (!Hearing()) return Sleeper::WaitForDevices(kind, period, atMost);
  const Clock::time_point start = Clock::now();
  std::unique_lock lock(mutex_);
  // Remembered between calls, so a change that falls between two waits ends the next one at once.
  Seen &seen = seen_[std::this_thread::get_id()];
  const auto heard = [&] { return seen.changes != changes_ || seen.wakes != wakes_; };
  ++waiting_;
  if (atMost == kForever) {
    changed_.wait(lock, heard);
  } else {
    changed_.wait_until(lock, start + atMost, heard);
  }
  --waiting_;
  // Changes that came together are used up by one wait.
  seen = {changes_, wakes_};
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void HearingSleeper::Wake() {
  ThreadSleeper::Wake();  // a sleep between searches of a device that would not open
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  changed_.notify_all();
}

int HearingSleeper::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void HearingSleeper::Heard() {
  {
    std::lock_guard lock(mutex_);
    ++changes_;
  }
  changed_.notify_all();
}

}  // namespace tarnwick
