// tarnwick-flash: a command-line programmer for Ostrel's bootloader devices.

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include <tarnwick/device/model_names.h>
#include <tarnwick/flash/command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/json_line.h>
#include <tarnwick/flash/option_checks.h>
#include <tarnwick/frontend/parse_errors.h>
#include <tarnwick/frontend/program_arguments.h>
#include <tarnwick/frontend/signal_watcher.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/signing/trusted_keys.h>
#include <tarnwick/system/system_platform.h>
#include <tarnwick/transport/detail_log.h>
#include <tarnwick/version.h>

namespace {

using tarnwick::flash::Action;
using tarnwick::flash::Command;

constexpr tarnwick::frontend::SimulationHelp kSimulationHelp{
    .simulate = "Run against the built-in simulated device (a Lorvo in application mode)",
    .refused =
        "Implies --simulate; the simulated device is present, but this user may not open it "
        "(as without the udev rule)",
    .deviceFile =
        "Implies --simulate; load the simulated device from FILE (made when missing) and "
        "save it back at the end. JSON: {\"mode\": \"application\"|\"bootloader\", "
        "\"version\": N, \"flash\": [{\"array\": A, \"row\": R, \"data\": \"<hex>\"}]}",
    .faults =
        "Implies --simulate; fail the Nth bootloader packet of the run (1 = Enter "
        "Bootloader): read@N, write@N, garble@N, status=0xSS@N, silent@N; exit loses "
        "the Exit Bootloader packet; :PORT aims it at the device on that port (sim:0 when "
        "not given). Repeatable",
    .count =
        "Implies --simulate; N identical devices on ports sim:0 to sim:N-1 (1..64); with "
        "--simulate-device FILE, the device at sim:I (I > 0) is kept in FILE.I",
    .arrivals =
        "Implies --simulate; for watch: N devices arrive in all, each at a port the station's "
        "last device there left MS ms before (default 0), the --simulate-count first at once; "
        "the watch ends with the last unless --count says otherwise"};

// CLI11 takes an empty string as accepted and other text as the error to show. The selector is
// thrown away: this is a trial run of the parser that fills the real one after parsing, so text
// that passes here also parses there.
std::string UsbIdsProblem(const std::string &text) {
  try {
    tarnwick::flash::DeviceSelector selector;
    tarnwick::flash::ParseUsbIds(text, selector);
    return {};
  } catch (const std::exception &error) {
    return error.what();
  }
}

// The limits are captured by value because the validator is called during parsing, long after this
// function has returned. Both limits are passed on to IntegerProblem, which words the error.
CLI::Validator IntegerIn(int min, int max) {
  return {[=](const std::string &text) { return tarnwick::flash::IntegerProblem(text, min, max); },
          ""};
}

// The most devices --count takes: a station's whole shift stays far below it.
constexpr int kMaxStationCount = 1'000'000;

// Serves two subcommands. The watch subcommand passes null and takes both options freely; program
// passes its --watch flag, and the options are then refused without it.
void AddStationOptions(CLI::App &sub, Command &command, CLI::Option *watch) {
  CLI::Option *count =
      sub.add_option("--count", command.count, "End the watch once N devices have been programmed")
          ->type_name("N")
          ->check(IntegerIn(1, kMaxStationCount));
  CLI::Option *report = sub.add_option("--report", command.report,
                                       "Append one JSON line per device to FILE: port, model, "
                                       "firmware before and after, result, start and end time")
                            ->type_name("FILE");
  if (watch != nullptr) {
    count->needs(watch);
    report->needs(watch);
  }
}

void AddSerialOption(CLI::App &sub, std::string &serial) {
  sub.add_option("--serial", serial,
                 "Only the device with this serial number, as list shows it (on Windows only in "
                 "bootloader mode)")
      ->type_name("SERIAL");
}

// station: the watch's options, which choose no single device.
void AddFlashOptions(CLI::App &sub, Command &command, std::string &usbIds, bool station = false) {
  // The options hold references into command and usbIds, so both must outlive the parse. Several
  // subcommands are bound to the same fields, which works because a command line runs just one of
  // them.
  tarnwick::flash::FlashRequest &r = command.request;
  sub.add_option("FILE", r.file, "The .cyacd firmware file")->required();
  // Kept as text here and turned into the selector's IDs in main once parsing is done; the check
  // only reports text that would not parse.
  sub.add_option("--device", usbIds,
                 "Only a device with these USB IDs (hexadecimal; either "
                 "mode's product ID names the model)")
      ->type_name("VID:PID")
      ->check(UsbIdsProblem);
  if (!station) {
    sub.add_option("--path", r.selector.path, "Only the device in bootloader mode at this HID path")
        ->type_name("PATH");
  }
  sub.add_option("--port", r.selector.port,
                 "Only the device at this place on the bus, in either mode, as list shows it "
                 "(e.g. 1-2.3)")
      ->type_name("PORT");
  // The check refuses a number outside 0 to kMaxApplication during parsing, before a device is
  // touched. Without the option r.app keeps its default, and the help promises that the file's
  // name then decides.
  sub.add_option("--app", r.app,
                 "The application the file is for (0..14), on a device with "
                 "several; otherwise the file's name says (\"_1.cyacd\": 0)")
      ->type_name("N")
      ->check(IntegerIn(0, tarnwick::flash::kMaxApplication));
  sub.add_option("--timeout", r.timeoutMs,
                 "How long to wait for each answer of the device (1..60000; default 5000)")
      ->type_name("MS")
      ->check(IntegerIn(1, tarnwick::flash::kMaxTimeoutMs));
  // What follows picks a single device or decides how a single run starts, so a station gets none
  // of it.
  if (station) return;
  AddSerialOption(sub, r.selector.serial);
  sub.add_flag("--restart", r.restart,
               "When no device is in bootloader mode, restart one in application mode into its "
               "bootloader first and wait for it on the same port (30 s at most); with --all, "
               "every matching device in application mode");
  // excludes looks the other option up by name at once and throws when it is not there, so --path
  // must have been added before this. It has been, as only a station skips it and a station has
  // already returned.
  sub.add_flag("--all", command.all,
               "Every matching device in bootloader mode, all at the same time; a summary table "
               "ends the run")
      ->excludes("--path");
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
  tarnwick::system::PrepareProcess();
  CLI::App app{
      "Programs, verifies or erases the firmware of Ostrel's bootloader devices\n"
      "(" TARNWICK_MODEL_NAMES_SEARCHED ") from a .cyacd file, and lists the devices present.",
      "tarnwick-flash"};
  // Every option below writes into this object, and RunCommand reads it at the end, so it has to
  // live for the whole of main.
  Command command;
  tarnwick::frontend::ProgramArguments arguments(argc, argv);
  command.arguments = arguments.strings();
  // Before parsing, so that a command line that does not parse gets its error as JSON too.
  const bool json = std::find(command.arguments.begin() + 1, command.arguments.end(), "--json") !=
                    command.arguments.end();
  // Looks at the raw arguments, so its message comes before any that the parser would give for the
  // same line.
  if (const std::string problem = tarnwick::flash::AllFlagProblem(command.arguments);
      !problem.empty()) {
    return Fail(json, problem, tarnwick::flash::kExitUsage);
  }
  // Exactly one subcommand must be given, which the assignments after parsing rely on.
  app.require_subcommand(1);
  // Lets options of the program follow the subcommand, as in "program FILE --json". Subcommands
  // take this setting from their parent when they are made, so it must be set before the first
  // add_subcommand.
  app.fallthrough();
  app.add_flag("--json", command.json,
               "One JSON object per line on standard output, and nothing else there");
  bool &verbose = command.verbose;
  app.add_flag("-v,--verbose", verbose,
               "Also print every packet to and from the device, one line each, and the details "
               "behind a failure");
  app.add_flag("-q,--quiet", command.quiet, "Say nothing but a failure");
  app.add_flag("--force", command.request.force,
               "Program a file whose device descriptor names another model than the device's");
  app.add_flag("--allow-older", command.request.allowOlder,
               "Program a file with an older firmware version than the device runs");
  // Kept apart from the command because the list is needed again after loading, to tell the keys
  // the user named from those found elsewhere.
  std::vector<std::string> keyFiles;
  app.add_option("--key", keyFiles,
                 "Also trust this minisign public key file for signatures (may be repeated)")
      ->type_name("FILE");
  app.add_option("--signature", command.request.signature.signatureFile,
                 "The file's minisign signature (default: FILE.minisig beside it; needed for "
                 "standard input)")
      ->type_name("FILE");
  app.add_flag("--require-signature", command.request.signature.required,
               "Program only a file with a good signature by a trusted key");
  tarnwick::frontend::AddSimulationOptions(app, command.simulation, kSimulationHelp);
  // The pointer is kept so that --replay can exclude this option: a run either records a device or
  // answers from a recording.
  auto *record = app.add_option("--record", command.record,
                                "Write every HID report written and read, with its direction "
                                "and time, to FILE as JSON lines (a new or a regular file; - is "
                                "standard output, without --json)")
                     ->type_name("FILE");
  app.add_option("--replay", command.replay,
                 "Answer from a recording instead of a device; the first packet of the host that "
                 "differs from the recorded one fails the run and is named")
      ->type_name("FILE")
      ->excludes(record);
  app.set_version_flag("-V,--version", std::string("tarnwick-flash ") + TARNWICK_VERSION);

  // Listed for the help; "help CMD" is read as "CMD --help" before parsing.
  app.add_subcommand("help", "Show the help of a command, as in: help program");
  CLI::App *info = app.add_subcommand("info", "Show what a firmware file holds and check it");
  // The same field as the flash subcommands' FILE, so the code behind info finds its file in the
  // request as well.
  info->add_option("FILE", command.request.file, "The .cyacd firmware file")->required();
  CLI::App *list =
      app.add_subcommand("list", "List the supported devices present (exit code 3: none)");
  CLI::App *doctor = app.add_subcommand(
      "doctor",
      "For every supported device the system knows of, whether this user may use it, "
      "and if not, why and the fix (exit code 3: none is ready)");
  doctor->add_option("--root", command.root, "Examine the system copied under DIR instead of /")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  // One text for every subcommand that takes --device. It stays empty when the option is not
  // given, and the selector is then left as it is.
  std::string usbIds;
  // flashSubs[i] belongs to actions[i], and the code after parsing uses the same index. Program
  // must stay first, because --no-wait, --watch and the station options are added to flashSubs[0].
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
  CLI::App *watch = app.add_subcommand(
      "watch",
      "Program every supported device that arrives (in application mode: restart it first), "
      "each once per arrival, all at the same time, until Ctrl+C or --count");
  // The last argument marks a station: it takes no --path, --serial, --restart or --all.
  AddFlashOptions(*watch, command, usbIds, true);
  AddStationOptions(*watch, command, nullptr);
  // program and watch: the actions that wait.
  for (CLI::App *waits : {flashSubs[0], watch}) {
    // The flag clears a field instead of setting one, so it goes through a callback; without it
    // the field keeps its default.
    waits->add_flag_callback(
        "--no-wait", [&command] { command.request.waitForApplication = false; },
        "Report success once the device is told to leave its bootloader, without waiting (30 s "
        "at most) for it to come back in application mode: for a device without one");
  }
  CLI::App *restart = app.add_subcommand(
      "restart",
      "Restart a device in application mode into its bootloader and wait for it there on the "
      "same port (30 s at most), without programming it");
  CLI::App *leave = app.add_subcommand(
      "leave",
      "Send Exit Bootloader to a device in bootloader mode and wait (30 s at most) for it to start "
      "its firmware");
  for (CLI::App *sub : {restart, leave}) {
    sub->add_option("--device", usbIds,
                    "Only a device with these USB IDs (hexadecimal; either mode's product ID "
                    "names the model)")
        ->type_name("VID:PID")
        ->check(UsbIdsProblem);
    sub->add_option("--port", command.request.selector.port,
                    "Only the device at this place on the bus, as list shows it (e.g. 1-2.3)")
        ->type_name("PORT");
    AddSerialOption(*sub, command.request.selector.serial);
  }
  // Only leave takes --path, because the path names a device in bootloader mode and restart looks
  // for one in application mode.
  leave
      ->add_option("--path", command.request.selector.path,
                   "Only the device in bootloader mode at this HID path")
      ->type_name("PATH");
  leave->add_flag_callback(
      "--no-wait", [&command] { command.request.waitForApplication = false; },
      "End once Exit Bootloader is sent, without waiting for the device's firmware to start");
  // Text, not a number, since it must tell three cases apart: empty when --wait is absent,
  // "forever" for the bare flag, and otherwise the seconds as typed.
  std::string waitText;
  for (CLI::App *sub : {list, flashSubs[0], flashSubs[1], flashSubs[2], restart, leave}) {
    // The braces give the value that the bare flag stands for. CLI11 reads a value for a flag only
    // in the form --wait=30, hence the pass of the arguments through WaitSecondsJoined before they
    // are parsed. The watch subcommand is not in the list, as it waits for arrivals anyway.
    sub->add_flag("--wait{forever}", waitText,
                  "First wait for a matching device to be plugged in: until Ctrl+C, or with "
                  "SECONDS (--wait 30) that long at most, then exit code 3")
        ->type_name("[SECONDS]");
  }
  // All three excluded options were added to program by AddFlashOptions, and they have to exist
  // before they can be named here.
  CLI::Option *watchFlag = flashSubs[0]
                               ->add_flag("--watch", command.watch, "The same as watch")
                               ->excludes("--all")
                               ->excludes("--path")
                               ->excludes("--restart");
  // With the flag passed in, --count and --report on program are accepted only together with
  // --watch.
  AddStationOptions(*flashSubs[0], command, watchFlag);
  // After the subcommands: the table is listed once, in the top-level help.
  app.footer(std::string(tarnwick::frontend::ExitCodeHelp()) +
             "With --all and watch, the worst of the devices' codes.\n");
  std::string usageError;
  // A code of 0 or more ends the run here, after help or the version as well as after an error. A
  // negative one means that the command line was read and the run goes on.
  if (const int code = tarnwick::frontend::ParseCommandLine(
          app, tarnwick::flash::WaitSecondsJoined(arguments.strings()), &usageError);
      code >= 0) {
    // Only a usage error gets a JSON line; asking for help also ends here, but it is no failure.
    if (json && code == tarnwick::flash::kExitUsage) {
      std::cout << tarnwick::flash::ErrorLine(usageError, tarnwick::flash::kExitUsage) << std::endl;
    }
    return code;
  }

  if (info->parsed()) command.subcommand = tarnwick::flash::Subcommand::Info;
  if (list->parsed()) command.subcommand = tarnwick::flash::Subcommand::List;
  if (doctor->parsed()) command.subcommand = tarnwick::flash::Subcommand::Doctor;
  // At most one of the three was parsed. They share one subcommand value, and the action tells
  // them apart.
  for (int i = 0; i < 3; ++i) {
    if (!flashSubs[i]->parsed()) continue;
    command.subcommand = tarnwick::flash::Subcommand::Flash;
    command.request.action = actions[i].first;
  }
  if (restart->parsed()) command.subcommand = tarnwick::flash::Subcommand::Restart;
  if (leave->parsed()) command.subcommand = tarnwick::flash::Subcommand::Leave;
  // watch shares Subcommand::Flash and is told apart by command.watch, which program --watch sets
  // too. No action is assigned, so the request keeps its default one.
  if (watch->parsed()) {
    command.subcommand = tarnwick::flash::Subcommand::Flash;
    command.watch = true;
  }
  if ((command.all || command.watch) && (!command.record.empty() || !command.replay.empty())) {
    // The devices' runs would write (or read) one recording at the same time.
    return Fail(
        json, std::string(command.all ? "--all" : "watch") + " takes neither --record nor --replay",
        tarnwick::flash::kExitUsage);
  }
  // With an empty text neither branch runs, and command.wait keeps the value it has without
  // --wait.
  if (waitText == "forever") {
    command.wait = tarnwick::kForever;
  } else if (!waitText.empty()) {
    // Checked here and not by the option, because "forever" travels through the same text and is
    // no integer.
    if (const std::string problem =
            tarnwick::flash::IntegerProblem(waitText, 1, tarnwick::flash::kMaxWaitSeconds);
        !problem.empty()) {
      return Fail(json, "--wait: " + problem + "; see tarnwick-flash --help",
                  tarnwick::flash::kExitUsage);
    }
    // IntegerProblem has accepted the text as a number from 1 to kMaxWaitSeconds, so stoi meets
    // nothing it cannot convert.
    command.wait = std::chrono::seconds(std::stoi(waitText));
  }
  // The option's check has already run the same parser over this text, so a mistake in it was
  // reported as a usage error before this point.
  if (!usbIds.empty()) tarnwick::flash::ParseUsbIds(usbIds, command.request.selector);
  // An unknown program folder is passed as an empty string, and the files named with --key are
  // handed over as well.
  const tarnwick::signing::TrustedKeys keys =
      tarnwick::signing::LoadProgramKeys(tarnwick::system::ProgramFolder().value_or(""), keyFiles);
  for (const tarnwick::signing::KeyProblem &problem : keys.problems) {
    // A key the user named was asked for, so a problem with it ends the run instead of going on
    // with fewer keys than expected. The match is on the path as typed.
    if (std::find(keyFiles.begin(), keyFiles.end(), problem.path) != keyFiles.end()) {
      return Fail(json, "tarnwick-flash: --key " + problem.path + ": " + problem.problem,
                  tarnwick::flash::kExitUsage);
    }
    // Another key file in a key folder: the rest still count.
    if (!command.json) {
      std::cerr << "tarnwick-flash: ignoring the key file " << problem.path << ": "
                << problem.problem << '\n';
    }
  }
  // From here on the request carries the keys itself, so the code that checks signatures needs
  // neither the key files nor the program folder.
  command.request.signature.trustedKeys = keys.PublicKeys();
  // A bar that redraws itself is of use only on a terminal, and in JSON mode standard output must
  // hold nothing but objects.
  command.progressBar = !command.json && tarnwick::system::OutputIsTerminal();
  // The message says what failed and what to do; its details only when asked for.
  if (!verbose) tarnwick::SetDetailSink([](std::string_view) {});

  // Declared before the watcher that refers to it, so it is destroyed after the watcher.
  // RunCommand gets the same object, which is how a signal reaches reads and waits in progress.
  tarnwick::frontend::Interruption interruption;
  // Before any other thread starts, so that all of them leave the signals to it.
  const tarnwick::frontend::SignalWatcher signals(interruption);
  // Whatever RunCommand throws becomes one line of text and a usage exit code, with the JSON form
  // when asked for, instead of ending the process without a report.
  try {
    tarnwick::ThreadSleeper sleeper;
    return tarnwick::flash::RunCommand(command, sleeper, std::cout, std::cerr, &interruption);
  } catch (const std::exception &error) {
    // Nearly always a file that the command line names (recording, device file).
    return Fail(json, std::string("tarnwick-flash: ") + error.what(), tarnwick::flash::kExitUsage);
  }
}
