#pragma once
// The paint rules, as a pure function of the shared state.

#include <cstdint>
#include <string>

#include "paint_view.h"
#include "run_failure.h"
#include "shared_state.h"

namespace tarnwick {

// The view to draw, a failure worded for the program that command started.
PaintView DecideStatus(const StateSnapshot &state, const CommandLine &command = {});

// "Device with version a.b.c is up to date!"
std::string UpToDateLine(uint16_t version);
// "7.7.1": bcdDevice as the up-to-date line reads it.
std::string VersionText(uint16_t version);

}  // namespace tarnwick
