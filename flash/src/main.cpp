// tarnwick-flash: a command-line programmer for Ostrel's bootloader devices.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include <tarnwick/flash/command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>
#include <tarnwick/flash/option_checks.h>
#include <tarnwick/flash/system_platform.h>
#include <tarnwick/frontend/parse_errors.h>
#include <tarnwick/frontend/program_arguments.h>
#include <tarnwick/frontend/signal_watcher.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/version.h>

namespace {

using tarnwick::flash::Action;
using tarnwick::flash::Command;

constexpr tarnwick::console::SimulationHelp kSimulationHelp{
    .simulate = "Run against the built-in simulated device (a Lorvo in application mode)",
    .refused = nullptr,
    .deviceFile =
        "Implies --simulate; load the simulated device from FILE (made when missing) and "
        "save it back at the end. JSON: {\"mode\": \"application\"|\"bootloader\", "
        "\"version\": N, \"flash\": [{\"array\": A, \"row\": R, \"data\": \"<hex>\"}]}",
    .faults =
        "Implies --simulate; fail the Nth bootloader packet of the run (1 = Enter "
        "Bootloader): read@N, write@N, garble@N, status=0xSS@N, silent@N; exit loses "
        "the Exit Bootloader packet. Repeatable"};

std::string UsbIdsProblem(const std::string &text) {
  try {
    tarnwick::flash::DeviceSelector selector;
    tarnwick::flash::ParseUsbIds(text, selector);
    return {};
  } catch (const std::exception &error) {
    return error.what();
  }
}

CLI::Validator IntegerIn(int min, int max) {
  return {[=](const std::string &text) { return tarnwick::flash::IntegerProblem(text, min, max); },
          ""};
}

void AddFlashOptions(CLI::App &sub, Command &command, std::string &usbIds) {
  tarnwick::flash::FlashRequest &r = command.request;
  sub.add_option("FILE", r.file, "The .cyacd firmware file")->required();
  sub.add_option("--device", usbIds,
                 "Only a device with these USB IDs (hexadecimal; either "
                 "mode's product ID names the model)")
      ->type_name("VID:PID")
      ->check(UsbIdsProblem);
  sub.add_option("--path", r.selector.path, "Only the device in bootloader mode at this HID path")
      ->type_name("PATH");
  sub.add_option("--app", r.app,
                 "The application the file is for (0..14), on a device with "
                 "several; otherwise the file's name says (\"_1.cyacd\": 0)")
      ->type_name("N")
      ->check(IntegerIn(0, tarnwick::flash::kMaxApplication));
  sub.add_flag("--restart", r.restart,
               "When no device is in bootloader mode, restart one in application mode into its "
               "bootloader first and wait for it (30 s at most)");
  sub.add_option("--timeout", r.timeoutMs,
                 "How long to wait for each answer of the device (1..60000; default 5000)")
      ->type_name("MS")
      ->check(IntegerIn(1, tarnwick::flash::kMaxTimeoutMs));
  sub.add_flag("--all", command.all,
               "Every matching device in bootloader mode, one after the other, each in a "
               "process of its own; a summary table ends the run")
      ->excludes("--path")
      ->excludes("--restart");
}

// With --json, a failure is a JSON object on standard output as well, so that a script
// reading it never meets plain text; people still read the line on standard error.
int Fail(bool json, const std::string &text, int code) {
  std::cerr << text << '\n';
  if (json) std::cout << tarnwick::flash::ErrorLine(text, code) << std::endl;
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  tarnwick::flash::PrepareProcess();
  CLI::App app{
      "Programs, verifies or erases the firmware of Ostrel's bootloader devices\n"
      "(Lorvo, Tamble, Kestrin) from a .cyacd file, and lists the devices present.",
      "tarnwick-flash"};
  Command command;
  tarnwick::console::ProgramArguments arguments(argc, argv);
  command.arguments = arguments.strings();
  // Before parsing, so that a command line that does not parse gets its error as JSON too.
  const bool json = std::find(command.arguments.begin() + 1, command.arguments.end(), "--json") !=
                    command.arguments.end();
  if (const std::string problem = tarnwick::flash::AllFlagProblem(command.arguments);
      !problem.empty()) {
    return Fail(json, problem, tarnwick::flash::kExitUsage);
  }
  app.require_subcommand(1);
  app.fallthrough();
  app.add_flag("--json", command.json,
               "One JSON object per line on standard output, and nothing else there");
  tarnwick::console::AddSimulationOptions(app, command.simulation, kSimulationHelp);
  auto *record = app.add_option("--record", command.record,
                                "Write every HID report written and read, with its direction "
                                "and time, to FILE as JSON lines")
                     ->type_name("FILE");
  app.add_option("--replay", command.replay,
                 "Answer from a recording instead of a device; the first packet of the host that "
                 "differs from the recorded one fails the run and is named")
      ->type_name("FILE")
      ->excludes(record);
  app.set_version_flag("--version", std::string("tarnwick-flash ") + TARNWICK_VERSION);

  CLI::App *info = app.add_subcommand("info", "Show what a firmware file holds and check it");
  info->add_option("FILE", command.request.file, "The .cyacd firmware file")->required();
  CLI::App *list =
      app.add_subcommand("list", "List the supported devices present (exit code 3: none)");
  CLI::App *doctor = app.add_subcommand(
      "doctor",
      "For every supported device the system knows of, whether this user may use it, "
      "and if not, why and the fix (exit code 3: none is ready)");
  doctor->add_option("--root", command.root, "Examine the system copied under DIR instead of /")
      ->type_name("DIR");
  std::string usbIds;
  const std::pair<Action, const char *> actions[] = {
      {Action::Program, "Write the file's rows to the device and verify them"},
      {Action::Verify, "Compare the device's rows with the file's"},
      {Action::Erase, "Erase the rows the file names"}};
  CLI::App *flashSubs[3] = {};
  for (int i = 0; i < 3; ++i) {
    flashSubs[i] =
        app.add_subcommand(tarnwick::flash::ActionName(actions[i].first), actions[i].second);
    AddFlashOptions(*flashSubs[i], command, usbIds);
  }
  // flashSubs[0]: program, the one action that waits.
  flashSubs[0]->add_flag_callback(
      "--no-wait", [&command] { command.request.waitForApplication = false; },
      "Report success once the device is told to leave its bootloader, without waiting (30 s "
      "at most) for it to come back in application mode: for a device without one");
  // After the subcommands: the table is listed once, in the top-level help.
  app.footer(std::string(tarnwick::console::ExitCodeHelp()) +
             "With --all, the worst of the devices' codes.\n");
  std::string usageError;
  if (const int code =
          tarnwick::console::ParseCommandLine(app, arguments.argc(), arguments.argv(), &usageError);
      code >= 0) {
    if (json && code == tarnwick::flash::kExitUsage) {
      std::cout << tarnwick::flash::ErrorLine(usageError, tarnwick::flash::kExitUsage) << std::endl;
    }
    return code;
  }

  if (info->parsed()) command.subcommand = tarnwick::flash::Subcommand::Info;
  if (list->parsed()) command.subcommand = tarnwick::flash::Subcommand::List;
  if (doctor->parsed()) command.subcommand = tarnwick::flash::Subcommand::Doctor;
  for (int i = 0; i < 3; ++i) {
    if (!flashSubs[i]->parsed()) continue;
    command.subcommand = tarnwick::flash::Subcommand::Flash;
    command.request.action = actions[i].first;
  }
  if (command.all && (!command.record.empty() || !command.replay.empty())) {
    // Each device's process would write (or read) the same recording.
    return Fail(json, "--all takes neither --record nor --replay", tarnwick::flash::kExitUsage);
  }
  std::error_code ignored;
  // The name is UTF-8: a narrow path would be read in the ANSI code page on Windows. A
  // missing file is the run's to report, as a file that fails its check.
  const std::u8string file(command.request.file.begin(), command.request.file.end());
  const std::filesystem::file_type type =
      command.all ? std::filesystem::status(std::filesystem::path(file), ignored).type()
                  : std::filesystem::file_type::none;
  if (command.all &&
      (command.request.file == "-" || (type != std::filesystem::file_type::regular &&
                                       type != std::filesystem::file_type::not_found))) {
    // Each device's process reads the file again: a pipe would be empty for the second.
    return Fail(json,
                "--all needs FILE to be a regular file, not standard input or a pipe; save it "
                "to a file first",
                tarnwick::flash::kExitUsage);
  }
  if (!usbIds.empty()) tarnwick::flash::ParseUsbIds(usbIds, command.request.selector);
  command.progressBar = !command.json && tarnwick::flash::StandardOutputIsTerminal();

  tarnwick::console::Interruption interruption;
  // Before any other thread starts, so that all of them leave the signals to it.
  const tarnwick::console::SignalWatcher signals(interruption);
  try {
    tarnwick::ThreadSleeper sleeper;
    return tarnwick::flash::RunCommand(command, sleeper, std::cout, std::cerr, &interruption);
  } catch (const std::exception &error) {
    // Nearly always a file that the command line names (recording, device file).
    return Fail(json, std::string("tarnwick-flash: ") + error.what(), tarnwick::flash::kExitUsage);
  }
}
