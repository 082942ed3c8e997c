// tarnwick-console: the updater on a terminal.

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/sim/slow_hid_api.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/program_folder.h>
#include <tarnwick/transport/system_hid_api.h>
#include <tarnwick/updater/sleeper.h>
#include <tarnwick/version.h>

#include "console_run.h"
#include "interruption.h"
#include "signal_watcher.h"

namespace {

constexpr const char *kExitCodes =
    "Exit codes:\n"
    "  0  the device is up to date (it was already, or the update brought it there)\n"
    "  1  the run could not start\n"
    "  2  the update was offered and declined\n"
    "  3  the update failed; the message says why. After a fault in the firmware file\n"
    "     the device was not touched; after a fault while flashing the device stays in\n"
    "     its bootloader, and the next run finds it there and flashes it again\n"
    "  4  the update ran, but the device reports a version that is not current\n"
    "  130, 143  interrupted by SIGINT (Ctrl+C) or SIGTERM; a flash under way was\n"
    "     ended cleanly, and the next run finishes the update. A second signal ends\n"
    "     the program at once\n";

// About 800 packets in the demo image: a flash of some three seconds.
constexpr std::chrono::milliseconds kSlowPacketPause{4};

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{
      "Updates the firmware of Ostrel's Kestrin, Lorvo and Tamble devices.\n"
      "Finds the device, reports its version and offers an update when it is not\n"
      "current. The firmware files (Lorvo.cyacd, Tamble.cyacd, Kestrin.cyacd) are\n"
      "taken from the program's own folder.",
      "tarnwick-console"};
  bool simulate = false;
  bool simulateSlow = false;
  tarnwick::console::RunOptions options;
  app.add_flag("--simulate", simulate, "Run against the built-in simulated device (a Lorvo with an old version)");
  app.add_flag("--simulate-slow", simulateSlow,
               "With --simulate, flash slowly enough to watch (or interrupt) the progress");
  app.add_flag("-y,--yes", options.assumeYes, "Answer the update question with OK without asking");
  app.set_version_flag("--version", std::string("tarnwick-console ") + TARNWICK_VERSION);
  app.footer(kExitCodes);
  CLI11_PARSE(app, argc, argv);

  tarnwick::console::Interruption interruption;
  options.interruption = &interruption;
  // Before any other thread starts, so that all of them leave the signals to it.
  const tarnwick::console::SignalWatcher signals(interruption);
  try {
    tarnwick::ThreadSleeper sleeper;
    const std::string folder = tarnwick::ProgramFolder();
    if (simulate) {
      tarnwick::sim::SimulatedSetup setup;
      const tarnwick::sim::SlowHidApi slowHid(setup.hid, kSlowPacketPause);
      const tarnwick::HidApi &hid = simulateSlow ? static_cast<const tarnwick::HidApi &>(slowHid)
                                                 : setup.hid;
      return tarnwick::console::RunConsole({setup.appDevice, hid, sleeper, folder}, options,
                                           std::cin, std::cout);
    }
    tarnwick::LibusbAppModeDevice device;
    const tarnwick::SystemHidApi hid;
    return tarnwick::console::RunConsole({device, hid, sleeper, folder},
                                         options, std::cin, std::cout);
  } catch (const std::exception &error) {
    std::cerr << error.what() << '\n';
    return tarnwick::console::kExitStartupError;
  }
}
