/*
 * A wake that comes while nobody sleeps is kept and makes the next Sleep return at once; several
 * such wakes count as one.
 */
#include "tarnwick/updater/sleeper.h"

#include <utility>

namespace tarnwick {

void ThreadSleeper::Sleep(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  if (std::exchange(pending_, false)) return;
  const uint64_t seen = wakes_;
  ++sleeping_;
  woken_.wait_for(lock, duration, [&] { return wakes_ != seen; });
  --sleeping_;
}

void ThreadSleeper::Wake() {
  std::lock_guard lock(mutex_);
  ++wakes_;
  pending_ = sleeping_ == 0;
  woken_.notify_all();
}

}  // namespace tarnwick
