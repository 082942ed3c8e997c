#include "tarnwick/platform/search_gate.h"

namespace tarnwick {

std::optional<std::string> SearchGate::Begin(uint32_t key) {
  // Read before the search, so that a device arriving during it changes the next reading.
  std::string fingerprint = source_.Fingerprint();
  std::lock_guard lock(mutex_);
  const auto found = empty_.find(key);
  if (found != empty_.end() && found->second == fingerprint) return std::nullopt;
  return fingerprint;
}

void SearchGate::Searched(uint32_t key, std::string fingerprint, bool foundNothing) {
  std::lock_guard lock(mutex_);
  if (foundNothing) {
    empty_[key] = std::move(fingerprint);
  } else {
    empty_.erase(key);
  }
}

}  // namespace tarnwick
