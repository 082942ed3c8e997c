#pragma once
// tarnwick-flash's exit codes: the table it shares with the console
// (tarnwick/frontend/exit_codes.h), chosen from a run's failure there.

#include <tarnwick/frontend/exit_codes.h>

namespace tarnwick::flash {

using frontend::kExitBadFile;
using frontend::kExitCannotStart;
using frontend::kExitCommunication;
using frontend::kExitDeviceError;
using frontend::kExitNoDevice;
using frontend::kExitStaysInBootloader;
using frontend::kExitSuccess;
using frontend::kExitUsage;

// Of two runs' codes, the one to report for both: an interruption first, then the highest.
int WorstExitCode(int a, int b);

}  // namespace tarnwick::flash
