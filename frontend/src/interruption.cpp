/*
 * Keeps the first signal raised and tells the listeners, all under one mutex. A listener that
 * comes after the signal is called at once. Since listeners run with the lock held, none is still
 * running on another thread once RemoveListener has returned.
 */
#include <tarnwick/frontend/interruption.h>

#include <utility>

namespace tarnwick::frontend {

// False means a signal was already kept: the new one is dropped and no listener is called.
bool Interruption::Raise(int signalNumber) {
  std::lock_guard lock(mutex_);
  if (signal_ != 0) return false;
  signal_ = signalNumber;
  if (listener_) listener_();
  for (const auto &[id, listener] : listeners_) listener();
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

uint64_t Interruption::AddListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  if (signal_ != 0) listener();
  listeners_.emplace(id, std::move(listener));
  return id;
}

void Interruption::RemoveListener(uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

int ExitCodeForSignal(int signalNumber) { return 128 + signalNumber; }

}  // namespace tarnwick::frontend
