#pragma once
// `doctor`: why a device cannot be used, and the fix.

#include <iosfwd>

#include <tarnwick/doctor/findings.h>
#include <tarnwick/flash/command.h>
#include <tarnwick/updater/platform_bundle.h>

namespace tarnwick::flash {

// 0 when every supported device present is ready; kExitNoDevice when none is present or one is not.
int RunDoctor(const Command &command, std::ostream &out);
// What the doctor finds of the simulated devices of --simulate and its options:
// each ready, or, with refused, one this user may not open.
doctor::Findings SimulatedFindings(PlatformBundle &platform, bool refused);
// The findings as doctor prints them (text, or one JSON line), and its exit code.
int PrintDoctor(const Command &command, const doctor::Findings &findings, std::ostream &out);

}  // namespace tarnwick::flash
