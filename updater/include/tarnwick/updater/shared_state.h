#pragma once
// What the worker threads and the UI thread share: one object per controller
// (so every test starts from fresh state), changed only by named transitions.
// Each transition and each Snapshot holds one lock, so no reader ever sees half
// of a transition: a device found with an old version, a failure without its
// update begun, a stop request undone by a search result.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "run_failure.h"
#include "search_refusal.h"

namespace tarnwick {

// One consistent reading of the shared state.
struct StateSnapshot {
  // -1 until a monitor pass has read a device, then 0.
  int32_t deviceState = -1;
  uint16_t deviceVersion = 0;
  bool updateStarted = false;
  RunFailure failure{};  // of a failed update; kind None while nothing failed
  // Why the last searches could not open the supported device they found.
  SearchRefusal searchRefusal = SearchRefusal::None;
  // idProduct of the same read: names the firmware file checked before the restart request.
  uint16_t deviceProductId = 0;
  // Result of the last search attempt; a pass searches while it is negative.
  int32_t monitorStatus = -1;
  // The restart request went out: from now on the bootloader must appear in time.
  bool restartSent = false;
  // Restarted devices whose bootloader the poll has not yet opened: one
  // restarted while another device was being flashed is still to come.
  int32_t restartsAwaited = 0;
  bool updateDeclined = false;
  // The question is up, or its answer is still being acted on: another
  // device's flash ending meanwhile does not end the run.
  bool promptOpen = false;
  bool stopRequested = false;
  bool pollStop = false;
  // The poll thread has made its final monitor pass.
  bool pollFinished = false;
  int32_t rowsDone = 0;
  int32_t rowsTotal = 0;  // lines after the header, as the firmware summary counts them

  // A monitor pass searches on: nothing is open and no stop was requested.
  bool Searching() const { return !stopRequested && monitorStatus < 0; }
  bool operator==(const StateSnapshot &) const = default;
};

class SharedState {
 public:
  // A search attempt's status; it never undoes a stop request.
  void SearchResult(int32_t status);
  // What keeps the searches from opening the device they find (None: nothing
  // does). True when it changed.
  bool Refused(SearchRefusal reason);
  // The monitor pass read the device: its version and product ID come with it.
  void DeviceFound(uint16_t version, uint16_t productId);
  // The update question was answered Cancel: not offered again in this run.
  void Declined();
  // The user asked for the question again.
  void OfferAgain();
  void PromptOpened();
  void PromptClosed();
  void UpdateStarted();
  // The device leaves for its bootloader: the next monitor pass searches again.
  // A restart request is about to go out: its bootloader is awaited from now
  // on, as a device quick to come back may be opened before RestartSent.
  void RestartAwaited();
  void RestartSent();
  // The poll opened a bootloader: it answers the oldest restart still awaited.
  void BootloaderOpened();
  // A flash begins: rowsTotal rows to write, none written yet.
  void JobStarted(int32_t rowsTotal);
  void RowWritten();
  // The update ended with this failure; the update counts as begun, so the
  // paint shows the failure and not the question's empty line.
  void Failed(RunFailure failure);
  // The stop sequence: workers start nothing new.
  void RequestStop();
  // The stop sequence's last step, once no prompt is left: the poll ends.
  void StopPolling();
  // A poll thread begins (again): it has not made its final pass.
  void PollStarted();
  void PollFinished();

  StateSnapshot Snapshot() const;

  // Monitor passes can overlap (the poll thread's final pass and a monitor
  // thread still searching); both, and the prompt's restart request, use the
  // one application-mode device, so they take turns.
  std::mutex deviceAccess;

 private:
  // Runs change on the fields under the lock, and returns what it returns.
  template <typename Change>
  auto Apply(Change change);

  mutable std::mutex mutex_;
  StateSnapshot state_;
};

}  // namespace tarnwick
