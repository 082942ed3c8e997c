#pragma once
// watch: a station that programs every supported device that arrives, each in
// a thread of its own, until a signal or a count of devices. A device is
// programmed once per arrival: one that comes back after its own update is the
// same arrival. A run's thread is joined and its report line written as soon
// as the run ends, so a station keeps only the devices present, however long
// it runs.

#include <functional>
#include <memory>
#include <string>

#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/flash_run.h>
#include <tarnwick/flash/reporter.h>
#include <tarnwick/frontend/interruption.h>

namespace tarnwick::flash {

// Appends one report line and puts it on the disk; returns why it could not,
// empty when it was written.
using ReportWriter = std::function<std::string(const std::string &line)>;

struct StationOptions {
  int count = 0;                // end after this many devices; 0: until a signal
  ReportWriter report;          // one JSON line per device; empty: none
  bool appModeArrivals = true;  // false: only devices in bootloader mode are run
  // The time in the report lines; the system clock's when empty.
  std::function<std::string()> now;
  // Each run once it is recorded and its result told, on the station's thread.
  std::function<void(const DeviceRun &)> ended;
};

struct StationEnd {
  size_t runs = 0;            // devices whose run ended
  int worst = 0;              // the worst of their exit codes; 0 for none
  std::string reportProblem;  // why the station stopped early: its report could not be written
};

using ReporterFactory = std::function<std::unique_ptr<Reporter>(const std::string &port)>;

// request carries the image, read already. A signal ends the watch and every
// run under way; a report line that cannot be written ends it too, once the
// runs under way have ended, and no device is started after it.
StationEnd RunStation(const FlashPlatform &platform, const FlashRequest &request,
                      const ReporterFactory &reporterFor, const StationOptions &options,
                      frontend::Interruption *interruption);

// "2027-01-02T00:10:05Z"
std::string UtcNow();

}  // namespace tarnwick::flash
