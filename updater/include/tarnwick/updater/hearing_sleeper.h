#pragma once
// The waits for devices of a platform that hears of devices coming and going.
// Every thread keeps what it has seen, so that several threads waiting at once
// (one run per device) are all ended by one change or one Wake, and a change
// heard between a thread's search and its wait ends that wait at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include <tarnwick/updater/sleeper.h>

namespace tarnwick {

class HearingSleeper : public ThreadSleeper {
 public:
  // Where nothing is heard, each wait is one period.
  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override;
  void Wake() override;

  // False: the waits are one period each.
  virtual bool Hearing() const = 0;
  // The threads in a wait now: tests wait for them to be waiting.
  int Waiting() const;

 protected:
  // A device came or went: ends every wait, and the next one of every thread
  // that has not waited since.
  void Heard();

 private:
  struct Seen {
    uint64_t changes = 0;
    uint64_t wakes = 0;
  };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t changes_ = 0;
  uint64_t wakes_ = 0;
  int waiting_ = 0;
  // By thread, what its last wait had seen; a thread that never waited has
  // seen nothing, so its first wait ends at once after any change or Wake.
  std::map<std::thread::id, Seen> seen_;
};

}  // namespace tarnwick
