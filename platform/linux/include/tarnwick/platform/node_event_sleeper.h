#pragma once
// Waits for devices as the kernel's device nodes tell of them: a wait ends
// when a node comes or goes under the directories its search reads (inotify,
// through that search's change source), not every period, so a program that
// waits for a device sleeps until one arrives. Where a source does not signal
// changes, the wait is one period, as a search every period needs.

#include <array>

#include <tarnwick/updater/sleeper.h>

#include "change_source.h"

namespace tarnwick {

class NodeEventSleeper final : public ThreadSleeper {
 public:
  // The sources the two searches read before searching: the application-mode
  // device's and the bootloader poll's (hidapi's).
  NodeEventSleeper(const ChangeSource &appModeNodes, const ChangeSource &bootloaderNodes);
  ~NodeEventSleeper() override;
  NodeEventSleeper(const NodeEventSleeper &) = delete;
  NodeEventSleeper &operator=(const NodeEventSleeper &) = delete;

  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override;
  void Wake() override;

 private:
  std::array<const ChangeSource *, 2> sources_;
  std::array<int, 2> wakes_;  // eventfds, one per kind; -1 when none could be made
};

}  // namespace tarnwick
