#include <tarnwick/frontend/simulation_options.h>

#include <filesystem>

#include <CLI/CLI.hpp>

namespace tarnwick::console {
namespace {

// A missing file is made when the run ends: its folder must be there by then,
// or the run would end in an error after it did its work.
std::string DeviceFileProblem(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path file(path);
  if (fs::exists(file, ignored)) return {};
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (fs::is_directory(folder, ignored)) return {};
  return "the folder " + folder.string() + " does not exist; name a file in a folder that does";
}

}  // namespace

bool SimulationOptions::Requested() const {
  return simulate || slow || refused || !deviceFile.empty() || !faults.empty() || count != 1;
}

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help) {
  app.add_flag("--simulate", options.simulate, help.simulate);
  app.add_flag("--simulate-slow", options.slow,
               "Implies --simulate; flash slowly enough to watch (or interrupt) the progress");
  if (help.refused != nullptr) app.add_flag("--simulate-refused", options.refused, help.refused);
  app.add_option("--simulate-device", options.deviceFile, help.deviceFile)
      ->type_name("FILE")
      ->check(DeviceFileProblem);
  app.add_option("--simulate-fault", options.faults, help.faults)->type_name("KIND@N[:PORT]");
  if (help.count != nullptr) {
    app.add_option("--simulate-count", options.count, help.count)
        ->type_name("N")
        ->check(CLI::Range(1, kMaxSimulatedDevices));
  }
}

}  // namespace tarnwick::console
