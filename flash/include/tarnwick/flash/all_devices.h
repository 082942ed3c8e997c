#pragma once
// --all: program (verify, erase) every matching device at the same time, each
// in a thread of its own with its own library context.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/flash/flash_run.h>

namespace tarnwick::flash {

struct DeviceRun {
  BootloaderEntry device;  // for a device in application mode: its IDs and port, no path
  int exitCode = 0;
};

// Every matching device in bootloader mode and, with restart, every matching
// device in application mode, in port order of the listing.
std::vector<BootloaderEntry> SelectDevices(const FlashPlatform &platform,
                                           const FlashRequest &request);

// The request for one device's run: aimed at its path in bootloader mode, or
// at its port to restart it first.
FlashRequest RequestFor(const FlashRequest &request, const BootloaderEntry &device);

// Runs runOne(index, device) for every device at once, one thread each; every
// device gets its run, whatever the others give.
std::vector<DeviceRun> RunSideBySide(
    const std::vector<BootloaderEntry> &devices,
    const std::function<int(size_t, const BootloaderEntry &)> &runOne);
// The worst of the codes (WorstExitCode); kExitNoDevice for no runs at all.
int WorstOf(const std::vector<DeviceRun> &runs);

void PrintSummary(std::ostream &out, const std::vector<DeviceRun> &runs);
void PrintSummaryJson(std::ostream &out, const std::vector<DeviceRun> &runs);
// watch: how many devices ran, and the table of those that failed.
void PrintStationSummary(std::ostream &out, size_t runs, const std::vector<DeviceRun> &failed);
void PrintStationSummaryJson(std::ostream &out, size_t runs, const std::vector<DeviceRun> &failed,
                             int exitCode);

}  // namespace tarnwick::flash
