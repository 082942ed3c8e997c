/*
 * Holds back the packets of another HidApi so that they move in fixed frames, with a limited
 * number of packets per frame on each bus. OpenPath assigns a device to a bus, Write claims one
 * frame for its packet and a later one for the answer, and ReadTimeout holds the next read back
 * until that answer is due. Devices on one bus share its frames, so they slow each other down once
 * frames fill up. VirtualWireClock can stand in for real time: it jumps to the earliest wake-up
 * once all its parties wait.
 */
#include "tarnwick/sim/paced_hid_api.h"

#include <algorithm>
#include <cstdio>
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

// The model is raised to at least one bus and a budget of 1: OpenPath divides by the number of
// buses, and Claim would never find a free frame with a budget of 0.
PacedHidApi::PacedHidApi(const HidApi &inner, std::chrono::microseconds frame, WireTime time,
                         BusModel model)
    : ForwardingHidApi(inner),
      frame_(frame),
      time_(OrRealTime(std::move(time))),
      model_{std::max(model.buses, 1), std::max(model.budget, 1)},
      epoch_(time_.now()),
      taken_(static_cast<size_t>(model_.buses)) {}

hid_device *PacedHidApi::OpenPath(const char *path) const {
  hid_device *device = ForwardingHidApi::OpenPath(path);
  if (device == nullptr) return nullptr;
  size_t index = 0;
  int consumed = 0;
  const bool simulated = std::sscanf(path, "sim:%zu%n", &index, &consumed) == 1;
  std::lock_guard lock(mutex_);
  // With two buses, "sim:5" goes to bus 1 (5 % 2). A path of another form goes to bus 0.
  busOf_[device] = simulated ? index % static_cast<size_t>(model_.buses) : 0;
  return device;
}

// The caller holds mutex_. Takes the first frame at or after from that has room: with a budget of
// 2 and frames 7 and 8 full, a claim from 7 gets frame 9.
int64_t PacedHidApi::Claim(size_t bus, int64_t from) const {
  std::map<int64_t, int> &taken = taken_[bus];
  // Frames gone by hold nothing any more.
  taken.erase(taken.begin(), taken.lower_bound((time_.now() - epoch_) / frame_));
  int64_t frame = from;
  while (taken[frame] >= model_.budget) ++frame;
  ++taken[frame];
  return frame;
}

int PacedHidApi::Write(hid_device *device, const unsigned char *data, size_t length) const {
  int64_t out = 0;
  {
    std::lock_guard lock(mutex_);
    const auto found = busOf_.find(device);
    const size_t bus = found == busOf_.end() ? 0 : found->second;
    // Whole frames from the epoch: a late wake-up is absorbed by the next wait, not added up.
    out = Claim(bus, (time_.now() - epoch_) / frame_ + 1);
    // The answer comes at least one frame after the packet: a write at 3.4 frames goes out in
    // frame 4 at the earliest and is answered in frame 5 or later.
    answerFrame_[device] = Claim(bus, out + 1);
  }
  // Sleeps without mutex_, so that other devices can claim frames meanwhile.
  time_.sleepUntil(Start(out));
  return ForwardingHidApi::Write(device, data, length);
}

int PacedHidApi::ReadTimeout(hid_device *device, unsigned char *data, size_t length,
                             int milliseconds) const {
  Clock::time_point due{};
  {
    std::lock_guard lock(mutex_);
    const auto found = answerFrame_.find(device);
    if (found != answerFrame_.end()) {
      due = Start(found->second);
      answerFrame_.erase(found);
    }
  }
  const Clock::time_point now = time_.now();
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
    answerFrame_.erase(device);
    busOf_.erase(device);
  }
  ForwardingHidApi::Close(device);
}

WireTime VirtualWireClock::Time() {
  return {[this] { return Now(); }, [this](Clock::time_point until) { SleepUntil(until); }};
}

VirtualWireClock::Clock::time_point VirtualWireClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void VirtualWireClock::SleepUntil(Clock::time_point until) {
  std::unique_lock lock(mutex_);
  // A time already reached returns at once and does not count as waiting.
  if (until <= now_) return;
  ++waiting_;
  const auto entry = wakeUps_.insert(until);
  // This thread may be the last one that was still awake, in which case nobody else would move the
  // time on.
  AdvanceIfAllWait();
  moved_.wait(lock, [&] { return now_ >= until; });
  wakeUps_.erase(entry);
  --waiting_;
}

void VirtualWireClock::Leave() {
  std::lock_guard lock(mutex_);
  --parties_;
  // The party that leaves may be the only one that was not waiting; without this check the others
  // would sleep on.
  AdvanceIfAllWait();
}

void VirtualWireClock::AdvanceIfAllWait() {
  // A party whose wake-up has come is about to go on: the time waits for it.
  if (waiting_ < parties_ || wakeUps_.empty() || *wakeUps_.begin() <= now_) return;
  now_ = *wakeUps_.begin();
  moved_.notify_all();
}

}  // namespace tarnwick::sim
