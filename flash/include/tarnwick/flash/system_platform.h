#pragma once
// What the program takes from the system it runs on: one file per operating system.

#include <cstdio>
#include <string>

#include <tarnwick/flash/simulated_platform.h>

namespace tarnwick::flash {

// First thing in main, before any thread starts.
void PrepareProcess();

bool StandardOutputIsTerminal();
// The width of the terminal on standard output; 80 when it does not tell.
int TerminalColumns();

// Puts what was written to file on the disk itself; false (errno set) when it cannot.
bool SyncToDisk(std::FILE *file);

// flashes: the body may open a bootloader or restart a device. On Windows one
// program at a time does that on the computer: when another holds that right,
// body does not run and *refusal says who has it.
int RunOnSystemDevices(const PlatformBody &body, bool flashes, std::string *refusal);

}  // namespace tarnwick::flash
