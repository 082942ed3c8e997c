/*
 * Keeps one StateSnapshot behind a mutex for the threads that report progress and the paint that
 * shows it. Changes go through Apply, which runs a short lambda under the lock. Readers copy the
 * whole state with Snapshot and decide on the copy unlocked. A copy may be stale at once, so the
 * prompt reads stopRequested again once it holds deviceAccess.
 */
#include "tarnwick/updater/shared_state.h"

#include <utility>

namespace tarnwick {

template <typename Change>
auto SharedState::Apply(Change change) {
  std::lock_guard lock(mutex_);
  return change(state_);
}

void SharedState::SearchResult(int32_t status) {
  Apply([&](StateSnapshot &s) { s.monitorStatus = status; });
}

bool SharedState::Refused(SearchRefusal reason) {
  // exchange hands back the old reason: None to InUse gives true, InUse again gives false.
  return Apply([&](StateSnapshot &s) { return std::exchange(s.searchRefusal, reason) != reason; });
}

void SharedState::DeviceFound(uint16_t version, uint16_t productId) {
  Apply([&](StateSnapshot &s) {
    s.deviceVersion = version;
    s.deviceProductId = productId;
    s.deviceState = 0;
  });
}

void SharedState::OfferAgain() {
  Apply([](StateSnapshot &s) { s.updateDeclined = false; });
}

void SharedState::Declined() {
  Apply([](StateSnapshot &s) { s.updateDeclined = true; });
}

void SharedState::PromptOpened() {
  Apply([](StateSnapshot &s) { s.promptOpen = true; });
}

void SharedState::PromptClosed() {
  Apply([](StateSnapshot &s) { s.promptOpen = false; });
}

void SharedState::UpdateStarted() {
  Apply([](StateSnapshot &s) { s.updateStarted = true; });
}

void SharedState::RestartAwaited() {
  Apply([](StateSnapshot &s) { ++s.restartsAwaited; });
}

void SharedState::RestartSent() {
  Apply([](StateSnapshot &s) {
    s.monitorStatus = -1;
    s.restartSent = true;
  });
}

void SharedState::BootloaderOpened() {
  Apply([](StateSnapshot &s) {
    s.updateStarted = true;
    // Held at zero, as a bootloader may open with no restart awaited: 1 goes to 0, and 0 stays 0.
    if (s.restartsAwaited > 0) --s.restartsAwaited;
  });
}

void SharedState::JobStarted(int32_t rowsTotal) {
  Apply([&](StateSnapshot &s) {
    s.rowsDone = 0;
    s.rowsTotal = rowsTotal;
  });
}

void SharedState::RowWritten() {
  Apply([](StateSnapshot &s) { ++s.rowsDone; });
}

void SharedState::Failed(RunFailure failure) {
  Apply([&](StateSnapshot &s) {
    // DecideStatus shows a failure only with updateStarted set, and a bad firmware file fails
    // before the prompt sets it.
    s.updateStarted = true;
    s.failure = std::move(failure);
  });
}

void SharedState::RequestStop() {
  Apply([](StateSnapshot &s) { s.stopRequested = true; });
}

void SharedState::StopPolling() {
  Apply([](StateSnapshot &s) { s.pollStop = true; });
}

void SharedState::PollStarted() {
  Apply([](StateSnapshot &s) { s.pollFinished = false; });
}

void SharedState::PollFinished() {
  Apply([](StateSnapshot &s) { s.pollFinished = true; });
}

StateSnapshot SharedState::Snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace tarnwick
