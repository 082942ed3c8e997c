#pragma once
// The paint rules, as a pure function of the shared state.

#include <cstdint>
#include <string>

#include "search_refusal.h"

namespace tarnwick {

struct StatusView {
  int32_t deviceState = -1;
  uint16_t deviceVersion = 0;
  bool updateStarted = false;
  std::string failure;                          // empty while nothing failed
  SearchRefusal refusal = SearchRefusal::None;  // present, but not opened
};

struct StatusDecision {
  std::string line;          // empty: draw nothing
  bool offerUpdate = false;  // the paint opens the update question
};

StatusDecision DecideStatus(const StatusView &view);

// "Device with version a.b.c is up to date!"
std::string UpToDateLine(uint16_t version);

}  // namespace tarnwick
