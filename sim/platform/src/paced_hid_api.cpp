/*
 * Times hidapi traffic in whole frames: a write leaves at the next frame boundary, and its answer
 * is due one frame later. Write notes the due time for the handle, the next ReadTimeout takes the
 * note out and waits for it within its own time limit, and Close forgets it.
 */
#include "tarnwick/sim/paced_hid_api.h"

#include <thread>

namespace tarnwick::sim {

namespace {

WireTime OrRealTime(WireTime time) {
  if (!time.now) time.now = std::chrono::steady_clock::now;
  if (!time.sleepUntil) {
    time.sleepUntil = [](std::chrono::steady_clock::time_point until) {
      std::this_thread::sleep_until(until);
    };
  }
  return time;
}

}  // namespace

PacedHidApi::PacedHidApi(const HidApi &inner, std::chrono::microseconds frame, WireTime time)
    : ForwardingHidApi(inner),
      frame_(frame),
      time_(OrRealTime(std::move(time))),
      epoch_(time_.now()) {}

int PacedHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  // Whole frames from the epoch: a late wake-up is absorbed by the next wait, not added up.
  const Clock::time_point sent = epoch_ + ((time_.now() - epoch_) / frame_ + 1) * frame_;
  // With a frame of 1000 us and 2300 us since the epoch, the division gives 2, so the packet
  // leaves at 3000 us and its answer is due at 4000 us.
  time_.sleepUntil(sent);
  const int written = ForwardingHidApi::Write(device, data, length);
  std::lock_guard lock(mutex_);
  answerDue_[device] = sent + frame_;
  return written;
}

int PacedHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                             int milliseconds) const {
  Clock::time_point due{};
  {
    std::lock_guard lock(mutex_);
    const auto found = answerDue_.find(device);
    if (found != answerDue_.end()) {
      due = found->second;
      answerDue_.erase(found);
    }
  }
  const Clock::time_point now = time_.now();
  // A negative time means no limit, as in hidapi, so such a read waits until the answer is due.
  if (milliseconds >= 0 && due > now + std::chrono::milliseconds(milliseconds)) {
    time_.sleepUntil(now + std::chrono::milliseconds(milliseconds));
    return 0;
  }
  if (due > now) time_.sleepUntil(due);
  return ForwardingHidApi::ReadTimeout(device, data, length, milliseconds);
}

void PacedHidApi::Close(hid_device *device) const {
  {
    std::lock_guard lock(mutex_);
    answerDue_.erase(device);
  }
  ForwardingHidApi::Close(device);
}

}  // namespace tarnwick::sim
