/*
 * Lets a search for devices sleep until the simulated bus changes, Wake is called or a deadline
 * passes. The bus listener only notifies; the waiter compares the bus's change count with the one
 * its kind of wait saw last, so a change between two waits ends the next one at once.
 */
#include <tarnwick/sim/bus_sleeper.h>

#include <algorithm>
#include <optional>

namespace tarnwick::sim {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

BusSleeper::BusSleeper(SimulatedBus &bus) : bus_(bus) {
  seen_.fill(bus_.Changes());
  bus_.SetChangeListener([this] {
    { std::lock_guard lock(mutex_); }  // a waiter is either waiting or yet to test the count
    changed_.notify_all();
  });
}

BusSleeper::~BusSleeper() { bus_.SetChangeListener(nullptr); }

std::chrono::milliseconds BusSleeper::WaitForDevices(DeviceWait kind,
                                                     std::chrono::milliseconds period,
                                                     std::chrono::milliseconds atMost) {
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> until;
  if (atMost != kForever) until = start + atMost;
  const auto before = [&until](Clock::time_point t) { until = until ? std::min(*until, t) : t; };
  // Asked before mutex_ is locked, since a restart runs the listener, which takes mutex_, with the
  // device's mutex held. A device that still counts down searches needs another search, so the
  // wait lasts one period at most.
  for (const SimulatedDevice *device : bus_.Devices()) {
    if (device->AbsentEnumerationsLeft() > 0) before(start + period);
    if (const auto back = device->BackAt()) before(*back);
  }
  const auto k = static_cast<size_t>(kind);
  std::unique_lock lock(mutex_);
  const auto heard = [&] { return woken_[k] || bus_.Changes() != seen_[k]; };
  if (until) {
    changed_.wait_until(lock, *until, heard);
  } else {
    changed_.wait(lock, heard);
  }
  woken_[k] = false;
  seen_[k] = bus_.Changes();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void BusSleeper::Wake() {
  ThreadSleeper::Wake();
  {
    std::lock_guard lock(mutex_);
    woken_.fill(true);
  }
  changed_.notify_all();
}

}  // namespace tarnwick::sim
