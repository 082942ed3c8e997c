#pragma once
// Waits for devices as the kernel's device nodes tell of them, for programs
// whose searches run on several threads at once. A thread of its own reads the
// change sources, which no search reads: so no search takes a change away from
// a thread still waiting for it, and a source stays quiet once read. Where a
// source does not signal changes, each wait is one period.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tarnwick/updater/hearing_sleeper.h>

#include "change_source.h"

namespace tarnwick {

class NodeWatchSleeper final : public HearingSleeper {
 public:
  // A change in any source ends the waits of both kinds: a search for
  // bootloaders also lists the devices in application mode.
  explicit NodeWatchSleeper(std::vector<std::unique_ptr<ChangeSource>> sources);
  ~NodeWatchSleeper() override;
  NodeWatchSleeper(const NodeWatchSleeper &) = delete;
  NodeWatchSleeper &operator=(const NodeWatchSleeper &) = delete;

  bool Hearing() const override { return hearing_; }

 private:
  void Listen();
  // The waits end and are one period from now on.
  void Deafen();

  std::vector<std::unique_ptr<ChangeSource>> sources_;
  std::vector<std::string> last_;  // the fingerprints; only the listening thread reads them
  int stop_ = -1;                  // an eventfd
  std::atomic<bool> hearing_{false};
  std::thread listener_;
};

}  // namespace tarnwick
