#pragma once
// tarnwick-flash's exit codes: the table it shares with the console
// (tarnwick/frontend/exit_codes.h), chosen from a run's failure there.

#include <tarnwick/frontend/exit_codes.h>

namespace tarnwick::flash {

using console::kExitBadFile;
using console::kExitCannotStart;
using console::kExitCommunication;
using console::kExitDeviceError;
using console::kExitNoDevice;
using console::kExitStaysInBootloader;
using console::kExitSuccess;
using console::kExitUsage;

// Of two runs' codes, the one to report for both: an interruption first, then the highest.
int WorstExitCode(int a, int b);

}  // namespace tarnwick::flash
