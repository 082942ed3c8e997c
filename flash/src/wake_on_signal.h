#pragma once

#include <cstdint>

#include <tarnwick/frontend/interruption.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

// A signal ends the sleeper's wait for as long as this lives.
class WakeOnSignal {
 public:
  WakeOnSignal(frontend::Interruption *interruption, Sleeper &sleeper)
      : interruption_(interruption) {
    if (interruption_ != nullptr) {
      listener_ = interruption_->AddListener([&sleeper] { sleeper.Wake(); });
    }
  }
  ~WakeOnSignal() {
    if (interruption_ != nullptr) interruption_->RemoveListener(listener_);
  }
  WakeOnSignal(const WakeOnSignal &) = delete;
  WakeOnSignal &operator=(const WakeOnSignal &) = delete;

  int signalNumber() const { return interruption_ ? interruption_->signalNumber() : 0; }

 private:
  frontend::Interruption *interruption_;
  uint64_t listener_ = 0;
};

}  // namespace tarnwick::flash
