/*
 * Keeps the first signal and tells the listener about it, whichever of the two comes first.
 */
#include <tarnwick/frontend/interruption.h>

#include <utility>

namespace tarnwick::console {

bool Interruption::Raise(int signalNumber) {
  std::lock_guard lock(mutex_);
  if (signal_ != 0) return false;
  signal_ = signalNumber;
  // Runs with mutex_ held, so the listener must not call back into this object; once SetListener
  // returns, the old listener is no longer running.
  if (listener_) listener_();
  return true;
}

int Interruption::signalNumber() const {
  std::lock_guard lock(mutex_);
  return signal_;
}

void Interruption::SetListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
  if (signal_ != 0 && listener_) listener_();
}

int ExitCodeForSignal(int signalNumber) { return 128 + signalNumber; }

}  // namespace tarnwick::console
