/*
 * Declares the simulation's command line options and checks their values. AddSimulationOptions
 * binds each option to a field of SimulationOptions, which CLI11 fills while parsing; afterwards
 * Requested tells whether any of them asks for a simulation. Checks on single values run during
 * the parse, so a bad folder, range or arrivals text is refused before the program starts its
 * work.
 */
#include <tarnwick/frontend/simulation_options.h>

#include <charconv>
#include <filesystem>
#include <string_view>

#include <CLI/CLI.hpp>

namespace tarnwick::frontend {
namespace {

// A missing file is made when the run ends: its folder must be there by then,
// or the run would end in an error after it did its work.
std::string DeviceFileProblem(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path file(path);
  if (fs::exists(file, ignored)) return {};
  // A bare name such as "d.json" has no parent path, so the current folder is checked instead.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (fs::is_directory(folder, ignored)) return {};
  return "the folder " + folder.string() + " does not exist; name a file in a folder that does";
}

}  // namespace

bool SimulationOptions::Requested() const {
  // Options that imply --simulate are recognised by their values, so one given with the value
  // compared here, such as --simulate-count 1, does not request a simulation by itself.
  return simulate || slow || refused || !deviceFile.empty() || !faults.empty() || count != 1 ||
         arrivals != 0 || buses != 1 || busBudget != kFullSpeedBusBudget;
}

// Returns the problem, or an empty string on success. The options are written only after both
// numbers have passed, so a refused text leaves them unchanged.
std::string ParseArrivals(const std::string &text, SimulationOptions &options) {
  const auto number = [](std::string_view digits, int max, int &out) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is not part of the number, so the test of end
    // refuses "3x". Empty digits are refused too, which rules out "3:".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < 0 || value > max) {
      return false;
    }
    out = value;
    return true;
  };
  const std::string_view whole = text;
  const size_t colon = whole.find(':');
  int arrivals = 0;
  int gap = 0;
  // Without a colon, substr takes the whole text and the gap stays 0. Zero arrivals are refused
  // here, while a gap of 0 is allowed.
  if (!number(whole.substr(0, colon), kMaxArrivals, arrivals) || arrivals < 1 ||
      (colon != std::string_view::npos &&
       !number(whole.substr(colon + 1), kMaxArrivalGapMs, gap))) {
    return "\"" + text + "\" is not N or N:MS (N devices from 1 to " +
           std::to_string(kMaxArrivals) + ", MS from 0 to " + std::to_string(kMaxArrivalGapMs) +
           " ms between them)";
  }
  options.arrivals = arrivals;
  options.arrivalGapMs = gap;
  return {};
}

// CLI11 keeps references to the fields of options, so options must outlive the parse. A null help
// text for refused, count or arrivals leaves that option out.
void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help) {
  app.add_flag("--simulate", options.simulate, help.simulate);
  app.add_flag(
      "--simulate-slow", options.slow,
      "Implies --simulate; flash at the pace of a full-speed USB wire (one report per 1 ms "
      "frame each way), slowly enough to watch (or interrupt) the progress");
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
  // Buses and their budget are offered only along with the device count.
  if (help.count != nullptr) {
    app.add_option("--simulate-buses", options.buses,
                   "Implies --simulate; with --simulate-slow, the devices sit on B buses, round "
                   "robin (default 1)")
        ->type_name("B")
        ->check(CLI::Range(1, kMaxSimulatedBuses));
    app.add_option("--simulate-bus-budget", options.busBudget,
                   "Implies --simulate; with --simulate-slow, each bus carries at most K "
                   "transactions of 64 bytes in a 1 ms frame, shared among its devices (default "
                   "19, a full-speed bus)")
        ->type_name("K")
        ->check(CLI::Range(1, kMaxBusBudget));
  }
  if (help.arrivals != nullptr) {
    app.add_option_function<std::string>(
           "--simulate-arrivals",
           [&options](const std::string &text) {
             if (const std::string problem = ParseArrivals(text, options); !problem.empty()) {
               // Thrown as a CLI11 parse error, so it is handled like any other bad value.
               throw CLI::ValidationError("--simulate-arrivals", problem);
             }
           },
           help.arrivals)
        ->type_name("N[:MS]");
  }
}

}  // namespace tarnwick::frontend
