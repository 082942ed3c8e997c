/*
 * Sleeps in poll on two descriptors: the change source's own and an eventfd that Wake writes to,
 * both picked by the kind of wait. Node events are not read here, so the caller has to search
 * again before the next wait; taking the fingerprint drains them, and until then a wait ends at
 * once.
 */
#include "tarnwick/platform/node_event_sleeper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace tarnwick {
namespace {

using Clock = std::chrono::steady_clock;

// poll()'s time-out for what is left of atMost; -1 waits without end.
int TimeoutMs(std::chrono::milliseconds atMost, Clock::time_point start) {
  if (atMost == kForever) return -1;
  const auto left =
      atMost - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // A deadline already past gives 0, so poll looks once and returns.
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

}  // namespace

NodeEventSleeper::NodeEventSleeper(const ChangeSource &appModeNodes,
                                   const ChangeSource &bootloaderNodes)
    : sources_{&appModeNodes, &bootloaderNodes},
      wakes_{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)} {}

NodeEventSleeper::~NodeEventSleeper() {
  for (int wake : wakes_) {
    if (wake >= 0) close(wake);
  }
}

std::chrono::milliseconds NodeEventSleeper::WaitForDevices(DeviceWait kind,
                                                           std::chrono::milliseconds period,
                                                           std::chrono::milliseconds atMost) {
  const auto k = static_cast<size_t>(kind);
  const int changes = sources_[k]->ChangeDescriptor();
  if (changes < 0 || wakes_[k] < 0) return Sleeper::WaitForDevices(kind, period, atMost);
  const Clock::time_point start = Clock::now();
  pollfd fds[] = {{changes, POLLIN, 0}, {wakes_[k], POLLIN, 0}};
  int ready = 0;
  // The time-out is worked out anew after a signal: 500 ms interrupted after 200 ms goes on for
  // 300, not 500.
  do {
    ready = poll(fds, 2, TimeoutMs(atMost, start));
  } while (ready < 0 && errno == EINTR);
  // Never a busy loop: a wait that cannot be made is one period.
  if (ready < 0) return Sleeper::WaitForDevices(kind, period, atMost);
  // Reading sets the eventfd back to zero, or later waits would end at once too. A Wake that came
  // before the wait is still counted and ends it.
  if ((fds[1].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(wakes_[k], &count, sizeof count);
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

void NodeEventSleeper::Wake() {
  ThreadSleeper::Wake();  // a sleep between searches of a device that would not open
  const uint64_t one = 1;
  // Both kinds are woken, as nothing here records which one is waiting.
  for (int wake : wakes_) {
    if (wake >= 0) {
      [[maybe_unused]] const ssize_t put = write(wake, &one, sizeof one);
    }
  }
}

}  // namespace tarnwick
