#pragma once
// Skips a device search whose answer cannot have changed: one that found
// nothing last time, while the device nodes are the same as then. A wait for
// devices ends on any change under the folders watched, and a poll pass asks
// for three product IDs; the searches whose nodes did not change then cost a
// directory listing at most.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "change_source.h"

namespace tarnwick {

class SearchGate {
 public:
  explicit SearchGate(const ChangeSource &source) : source_(source) {}

  // Null when the search for this key may be skipped; else the fingerprint
  // to hand to Searched once the search is done.
  std::optional<std::string> Begin(uint32_t key);
  void Searched(uint32_t key, std::string fingerprint, bool foundNothing);

 private:
  const ChangeSource &source_;
  std::mutex mutex_;
  // Per key: the fingerprint under which the last search found nothing.
  std::map<uint32_t, std::string> empty_;
};

}  // namespace tarnwick
