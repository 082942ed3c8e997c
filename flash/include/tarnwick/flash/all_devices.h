#pragma once
// --all: program (verify, erase) every matching device in bootloader mode, each
// in a process of its own, since the library keeps one bootload per process.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <tarnwick/flash/device_list.h>

namespace tarnwick::flash {

struct DeviceRun {
  BootloaderEntry device;
  int exitCode = 0;
};

// Every device gets its run, whatever the ones before it gave; an interruption ends the round.
std::vector<DeviceRun> RunEach(const std::vector<BootloaderEntry> &devices,
                               const std::function<int(const BootloaderEntry &)> &runOne);
// The worst of the codes (WorstExitCode); kExitNoDevice for no runs at all.
int WorstOf(const std::vector<DeviceRun> &runs);

void PrintSummary(std::ostream &out, const std::vector<DeviceRun> &runs);
void PrintSummaryJson(std::ostream &out, const std::vector<DeviceRun> &runs);

// The command line of one device's run: this one without --all, with --path.
std::vector<std::string> ChildArguments(const std::vector<std::string> &arguments,
                                        const std::string &path);

}  // namespace tarnwick::flash
