#pragma once
// `doctor`: why a device cannot be used, and the fix.

#include <iosfwd>

#include <tarnwick/doctor/findings.h>
#include <tarnwick/flash/command.h>

namespace tarnwick::flash {

// 0 when every supported device present is ready; kExitNoDevice when none is present or one is not.
int RunDoctor(const Command &command, std::ostream &out);
// The findings as doctor prints them (text, or one JSON line), and its exit code.
int PrintDoctor(const Command &command, const doctor::Findings &findings, std::ostream &out);

}  // namespace tarnwick::flash
