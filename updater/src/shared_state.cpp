#include "tarnwick/updater/shared_state.h"

#include <utility>

namespace tarnwick {

void SharedState::SetFailure(std::string text) {
  std::lock_guard lock(failureMutex_);
  failure_ = std::move(text);
}

std::string SharedState::Failure() const {
  std::lock_guard lock(failureMutex_);
  return failure_;
}

}  // namespace tarnwick
