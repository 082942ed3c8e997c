#pragma once
// watch: a station that programs every supported device that arrives, each in
// a thread of its own, until a signal or a count of devices. A device is
// programmed once per arrival: one that comes back after its own update is the
// same arrival.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/flash_run.h>
#include <tarnwick/flash/reporter.h>
#include <tarnwick/frontend/interruption.h>

namespace tarnwick::flash {

struct StationOptions {
  int count = 0;                   // end after this many devices; 0: until a signal
  std::ostream *report = nullptr;  // one JSON line per device; null: none
  bool appModeArrivals = true;     // false: only devices in bootloader mode are run
  // The time in the report lines; the system clock's when empty.
  std::function<std::string()> now;
};

using ReporterFactory = std::function<std::unique_ptr<Reporter>(const std::string &port)>;

// request carries the image, read already. Returns every device's run, in the
// order they arrived; a signal ends the watch and every run under way.
std::vector<DeviceRun> RunStation(const FlashPlatform &platform, const FlashRequest &request,
                                  const ReporterFactory &reporterFor, const StationOptions &options,
                                  console::Interruption *interruption);

// "2027-01-02T00:10:05Z"
std::string UtcNow();

}  // namespace tarnwick::flash
