#pragma once
// The exit codes of tarnwick-console and tarnwick-flash (and their Windows
// builds): one table, so a script reads a code the same way from either. Beyond
// 0 and 1 they grow with how far the run got: the file, the device, the link,
// the device's return; then the console's own endings.

#include <tarnwick/updater/run_failure.h>

namespace tarnwick::frontend {

inline constexpr int kExitSuccess = 0;            // done, or already up to date
inline constexpr int kExitUsage = 1;              // the command line, or a file it names
inline constexpr int kExitBadFile = 2;            // the firmware file is missing or fails its check
inline constexpr int kExitNoDevice = 3;           // no matching device, or it cannot be opened
inline constexpr int kExitDeviceError = 4;        // the device answered with a failure
inline constexpr int kExitCommunication = 5;      // a packet could not be written or read
inline constexpr int kExitStaysInBootloader = 6;  // programmed, but its new firmware did not start
inline constexpr int kExitDeclined = 7;           // the update was offered and declined
inline constexpr int kExitNotCurrent = 8;         // updated, but the version is still not current
inline constexpr int kExitCannotStart = 9;        // the program's own folder is not found
// Interrupted: 128 + the signal (130 SIGINT, 143 SIGTERM), as a shell reports it.
inline constexpr int kFirstSignalCode = 128;

// The code for how a run failed; kExitSuccess when it did not.
int ExitCodeFor(const RunFailure &failure);

// The table for the end of the top-level --help, with its heading.
const char *ExitCodeHelp();

// A few words for the code, for tables and JSON ("bad file", "interrupted").
const char *ExitCodeName(int code);

}  // namespace tarnwick::frontend
