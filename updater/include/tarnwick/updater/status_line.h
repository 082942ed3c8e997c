#pragma once
// The paint rules, as a pure function of the shared state.

#include <cstdint>
#include <string>

#include "paint_view.h"
#include "shared_state.h"

namespace tarnwick {

// The view to draw; kind Question is also the cue to open the update question.
PaintView DecideStatus(const StateSnapshot &state);

// "Device with version a.b.c is up to date!"
std::string UpToDateLine(uint16_t version);
// "7.7.1": bcdDevice as the up-to-date line reads it.
std::string VersionText(uint16_t version);

}  // namespace tarnwick
