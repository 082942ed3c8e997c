#pragma once
// tarnwick-flash's exit codes, also listed in --help. Beyond 0 and CLI11's 1
// they grow with how far the run got: the file, the device, then the link.

#include <tarnwick/cybtldr.hpp>

namespace tarnwick::flash {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 1;          // CLI11's code for a bad command line
inline constexpr int kExitBadFile = 2;        // the firmware file fails its check
inline constexpr int kExitNoDevice = 3;       // no matching device (or it cannot be opened)
inline constexpr int kExitDeviceError = 4;    // the device answered with a failure
inline constexpr int kExitCommunication = 5;  // a packet could not be written or read
// Programmed, but the device did not come back in application mode in time.
inline constexpr int kExitStaysInBootloader = 6;
// Interrupted: 128 + the signal (130 SIGINT, 143 SIGTERM), as a shell reports it.

// Chosen from where the run failed, not from its text.
int ExitCodeFor(const cybtldr::Failure &failure, int signalNumber);

// Of two runs' codes, the one to report for both: an interruption first, then the highest.
int WorstExitCode(int a, int b);

}  // namespace tarnwick::flash
