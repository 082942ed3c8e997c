#pragma once
// What the worker threads and the UI thread share. One instance per
// controller, so every test starts from fresh state.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "search_refusal.h"

namespace tarnwick {

struct UpdateProgress {
  std::atomic<int32_t> rowsDone{0};
  std::atomic<int32_t> rowsTotal{0};  // lines after the header, as the firmware summary counts them
};

class SharedState {
 public:
  // Result of the last search attempt; a pass searches while it is negative.
  std::atomic<int32_t> monitorStatus{-1};
  // -1 until a monitor pass has completed, then 0.
  std::atomic<int32_t> deviceState{-1};
  // Written before deviceState, so a paint never pairs "found" with an old version.
  std::atomic<uint16_t> deviceVersion{0};
  // idProduct of the same read: names the firmware file checked before the restart request.
  std::atomic<uint16_t> deviceProductId{0};
  std::atomic<bool> updateStarted{false};
  // The restart request went out: from now on the bootloader must appear in time.
  std::atomic<bool> restartSent{false};
  std::atomic<bool> pollStarted{false};
  std::atomic<bool> pollStop{false};

  // monitorStatus also takes every search result and the prompt's -1, either of
  // which could overwrite a stop written into it; this flag only ever goes to
  // true, so the stop request always prevails.
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> updateDeclined{false};
  // The poll thread has made its final monitor pass.
  std::atomic<bool> pollFinished{false};
  // Why the last search could not open the supported device it found.
  std::atomic<SearchRefusal> searchRefusal{SearchRefusal::None};
  UpdateProgress progress;

  // Monitor passes can overlap (the poll thread's final pass and a monitor
  // thread still searching); both, and the prompt's restart request, use the
  // one application-mode device, so they take turns.
  std::mutex deviceAccess;

  // A failed update is shown on the status line, not hidden.
  void SetFailure(std::string text);
  std::string Failure() const;  // empty while nothing failed

 private:
  mutable std::mutex failureMutex_;
  std::string failure_;
};

}  // namespace tarnwick
