#include <tarnwick/flash/all_devices.h>

#include <iomanip>
#include <ostream>

#include <nlohmann/json.hpp>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>

#include "text_format.h"

namespace tarnwick::flash {
std::vector<DeviceRun> RunEach(const std::vector<BootloaderEntry> &devices,
                               const std::function<int(const BootloaderEntry &)> &runOne) {
  std::vector<DeviceRun> runs;
  for (const BootloaderEntry &device : devices) {
    runs.push_back({device, runOne(device)});
    if (runs.back().exitCode >= console::kFirstSignalCode) break;
  }
  return runs;
}

int WorstOf(const std::vector<DeviceRun> &runs) {
  if (runs.empty()) return kExitNoDevice;
  int worst = kExitSuccess;
  for (const DeviceRun &run : runs) worst = WorstExitCode(worst, run.exitCode);
  return worst;
}

void PrintSummary(std::ostream &out, const std::vector<DeviceRun> &runs) {
  out << std::left << std::setw(28) << "DEVICE" << std::setw(11) << "USB ID"
      << "RESULT\n";
  for (const DeviceRun &run : runs) {
    out << std::setw(28) << run.device.path << std::setw(11)
        << UsbId(run.device.vendorId, run.device.productId) << run.exitCode << ' '
        << console::ExitCodeName(run.exitCode) << '\n';
  }
  out << std::right;
}

void PrintSummaryJson(std::ostream &out, const std::vector<DeviceRun> &runs) {
  nlohmann::json devices = nlohmann::json::array();
  for (const DeviceRun &run : runs) {
    devices.push_back({{"path", run.device.path},
                       {"vendor_id", run.device.vendorId},
                       {"product_id", run.device.productId},
                       {"exit_code", run.exitCode}});
  }
  out << JsonLine({{"event", "summary"}, {"devices", devices}, {"exit_code", WorstOf(runs)}})
      << std::endl;
}

std::vector<std::string> ChildArguments(const std::vector<std::string> &arguments,
                                        const std::string &path) {
  std::vector<std::string> child;
  for (const std::string &argument : arguments) {
    if (argument != "--all") child.push_back(argument);
  }
  child.push_back("--path");
  child.push_back(path);
  return child;
}

}  // namespace tarnwick::flash
