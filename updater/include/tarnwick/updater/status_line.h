#pragma once
// The paint rules, as a pure function of the shared state.

#include <cstdint>
#include <string>

#include "shared_state.h"

namespace tarnwick {

struct StatusDecision {
  std::string line;          // empty: draw nothing
  bool offerUpdate = false;  // the paint opens the update question
};

StatusDecision DecideStatus(const StateSnapshot &state);

// "Device with version a.b.c is up to date!"
std::string UpToDateLine(uint16_t version);

}  // namespace tarnwick
