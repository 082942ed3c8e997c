/*
 * Picks the devices that one request covers, narrows the request to each, runs them at the same
 * time and reports the results as text or JSON. An entry with an empty HID path stands for a
 * device in application mode, and that mark travels from the selection to the narrowed request,
 * where it decides on a restart. Exit codes are folded into a single worst one.
 */
#include <tarnwick/flash/all_devices.h>

#include <iomanip>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

#include "text_format.h"

namespace tarnwick::flash {

// Bootloaders come first, in list order. Devices in application mode follow only when the request
// allows a restart, since they cannot be run without one.
std::vector<BootloaderEntry> SelectDevices(const FlashPlatform &platform,
                                           const FlashRequest &request) {
  std::vector<BootloaderEntry> devices;
  for (const BootloaderEntry &device : ListBootloaderDevices(platform.hid, platform.appDevice)) {
    if (Matches(request.selector, device)) devices.push_back(device);
  }
  if (!request.restart) return devices;
  for (const AppModeEntry &app : platform.appDevice.List()) {
    if (Matches(request.selector, app)) {
      devices.push_back({"", app.vendorId, app.productId, app.location});
    }
  }
  return devices;
}

// The copy keeps the other selector fields. For an application-mode device the path stays empty,
// which matches any path, so the port alone aims the run.
FlashRequest RequestFor(const FlashRequest &request, const BootloaderEntry &device) {
  FlashRequest one = request;
  one.selector.port = device.port;
  one.selector.path = device.path;
  // Only a device listed in application mode is restarted.
  one.restart = device.path.empty();
  return one;
}

// runOne must not throw: an exception that leaves a thread's function ends the whole process.
std::vector<DeviceRun> RunSideBySide(
    const std::vector<BootloaderEntry> &devices,
    const std::function<int(size_t, const BootloaderEntry &)> &runOne) {
  std::vector<DeviceRun> runs;
  // Filled completely before the first thread starts, because growing the vector later could move
  // entries that threads hold by reference. Each thread then writes only its own entry, so no lock
  // is needed.
  for (const BootloaderEntry &device : devices) runs.push_back({device, kExitSuccess});
  std::vector<std::thread> threads;
  threads.reserve(devices.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&runs, &runOne, i] { runs[i].exitCode = runOne(i, runs[i].device); });
  }
  for (std::thread &thread : threads) thread.join();
  return runs;
}

// No runs at all counts as no device found, not as success.
int WorstOf(const std::vector<DeviceRun> &runs) {
  if (runs.empty()) return kExitNoDevice;
  int worst = kExitSuccess;
  for (const DeviceRun &run : runs) worst = WorstExitCode(worst, run.exitCode);
  return worst;
}

void PrintSummary(std::ostream &out, const std::vector<DeviceRun> &runs) {
  out << std::left << std::setw(28) << "PORT" << std::setw(11) << "USB ID"
      << "RESULT\n";
  for (const DeviceRun &run : runs) {
    out << std::setw(28) << run.device.port << std::setw(11)
        << UsbId(run.device.vendorId, run.device.productId) << run.exitCode << ' '
        << frontend::ExitCodeName(run.exitCode) << '\n';
  }
  // std::left stays set on the stream, unlike setw, so the default alignment is put back for later
  // output.
  out << std::right;
}

namespace {

nlohmann::json DevicesJson(const std::vector<DeviceRun> &runs) {
  nlohmann::json devices = nlohmann::json::array();
  for (const DeviceRun &run : runs) {
    devices.push_back({{"port", run.device.port},
                       {"path", run.device.path},
                       {"vendor_id", run.device.vendorId},
                       {"product_id", run.device.productId},
                       {"exit_code", run.exitCode}});
  }
  return devices;
}

}  // namespace

void PrintSummaryJson(std::ostream &out, const std::vector<DeviceRun> &runs) {
  out << JsonLine(
             {{"event", "summary"}, {"devices", DevicesJson(runs)}, {"exit_code", WorstOf(runs)}})
      << std::endl;
}

// runs counts every device that ran, while the table lists just the failed ones: 5 runs with 1
// failure print "5 devices ran, 1 failed" and one row.
void PrintStationSummary(std::ostream &out, size_t runs, const std::vector<DeviceRun> &failed) {
  out << runs << (runs == 1 ? " device" : " devices") << " ran, " << failed.size() << " failed\n";
  if (!failed.empty()) PrintSummary(out, failed);
}

// The exit code is passed in, as the failed runs alone would give kExitNoDevice when none failed.
void PrintStationSummaryJson(std::ostream &out, size_t runs, const std::vector<DeviceRun> &failed,
                             int exitCode) {
  out << JsonLine({{"event", "summary"},
                   {"runs", runs},
                   {"devices", DevicesJson(failed)},
                   {"exit_code", exitCode}})
      << std::endl;
}

}  // namespace tarnwick::flash
