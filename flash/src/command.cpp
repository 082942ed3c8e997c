#include <tarnwick/flash/command.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <tarnwick/device/model_names.h>
#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/device_arrival.h>
#include <tarnwick/flash/device_board.h>
#include <tarnwick/flash/doctor_command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/flash/json_line.h>
#include <tarnwick/flash/mode_change.h>
#include <tarnwick/flash/replay_hid_api.h>
#include <tarnwick/flash/station.h>
#include <tarnwick/frontend/exchange_log.h>
#include <tarnwick/frontend/simulated_session.h>
#include <tarnwick/support/output_file.h>
#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/support/traffic_stream.h>
#include <tarnwick/system/system_platform.h>
#include <tarnwick/updater/platform_bundle.h>

#include <nlohmann/json.hpp>

#include "wake_on_signal.h"

namespace tarnwick::flash {
namespace {

// A recording holds no device in application mode.
class NoAppModeDevice final : public AppModeDevice {
 public:
  int32_t SearchAndOpen() override { return kNothingFound; }
  DescriptorRead ReadDeviceDescriptor() override { return {}; }
  void SendRestartRequest() override {}
  void Release() override {}
};

// --replay: the recording answers in place of a device.
class ReplayPlatform final : public PlatformBundle {
 public:
  ReplayPlatform(const std::string &recording, Sleeper &sleeper)
      : hid_(ReadTrafficLog(recording)), sleeper_(sleeper) {}
  AppModeDevice &appDevice() override { return none_; }
  const HidApi &hid() const override { return hid_; }
  Sleeper &sleeper() override { return sleeper_; }
  std::optional<std::string> ProgramFolder() const override { return std::nullopt; }
  // How the recorded run's wait for the device's application ended; none: it did not wait.
  std::optional<TrafficRecord> recordedWait() const { return hid_.recordedWait(); }

 private:
  NoAppModeDevice none_;
  const ReplayHidApi hid_;
  Sleeper &sleeper_;
};

// --simulate-arrivals: the operator unplugs each device once the station has
// recorded it, and plugs the next one in at its port after the gap.
class SimulatedArrivals final : public StationOperator {
 public:
  SimulatedArrivals(const frontend::SimulatedSession &session,
                    const frontend::SimulationOptions &simulation, Sleeper &sleeper)
      : devices_(session.devices()),
        arrived_(static_cast<int>(devices_.size())),
        total_(simulation.arrivals),
        gap_(simulation.arrivalGapMs),
        sleeper_(sleeper) {}

  bool TakeAway(const std::string &port) override {
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (port != "sim:" + std::to_string(i)) continue;
      devices_[i]->Unplug();
      if (arrived_ >= total_) return true;
      if (gap_.count() > 0) sleeper_.Sleep(gap_);
      devices_[i]->PlugInNew();
      ++arrived_;
      return true;
    }
    return false;
  }

 private:
  const std::vector<sim::SimulatedDevice *> &devices_;
  int arrived_;
  const int total_;
  const std::chrono::milliseconds gap_;
  Sleeper &sleeper_;
};

// A replay waits through simulatedWaits (the simulated devices too, see
// RunCommand); the system's devices through the system's own sleeper, which
// hears of them.
std::unique_ptr<PlatformBundle> OpenPlatform(const Command &command, Sleeper &simulatedWaits) {
  if (!command.replay.empty())
    return std::make_unique<ReplayPlatform>(command.replay, simulatedWaits);
  // --all and watch too: their devices' runs are threads of this process.
  return system::OpenSystemPlatform(DeviceWaits::ManyThreads);
}

int Info(const Command &command, std::ostream &out, frontend::Interruption *interruption) {
  const ImageInfo info =
      ReadImageInfo(command.request.file, interruption, &command.request.signature);
  if (command.json) {
    out << JsonLine(ImageInfoJson(command.request.file, info)) << '\n';
  } else {
    PrintImageInfo(out, command.request.file, info);
  }
  if (interruption != nullptr && interruption->signalNumber() != 0) {
    return frontend::ExitCodeForSignal(interruption->signalNumber());
  }
  return info.problem.empty() ? kExitSuccess : kExitBadFile;
}

constexpr const char *kNoDevicePresent =
    "No supported device is present. Plug in " TARNWICK_MODEL_NAMES_OR
    "; tarnwick-flash doctor "
    "tells why a device that is plugged in is not seen.";

int List(const Command &command, const FlashPlatform &platform, std::ostream &out,
         std::ostream &err) {
  const std::vector<AppModeEntry> apps = platform.appDevice.List();
  const std::vector<BootloaderEntry> bootloaders =
      ListBootloaderDevices(platform.hid, platform.appDevice);
  if (apps.empty() && bootloaders.empty()) {
    // Even then --json prints an object, so that a script always has one to read.
    if (command.json) out << ErrorLine(kNoDevicePresent, kExitNoDevice) << '\n';
    err << kNoDevicePresent << '\n';
    return kExitNoDevice;
  }
  if (command.json) {
    PrintDeviceListJson(out, apps, bootloaders);
  } else {
    PrintDeviceList(out, apps, bootloaders);
  }
  return kExitSuccess;
}

// Says what concerns every device at once: the file's failure, the station's notes.
std::unique_ptr<Reporter> WholeRunReporter(const Command &command, std::ostream &out,
                                           std::ostream &err) {
  if (command.json) return std::make_unique<JsonReporter>(out);
  return std::make_unique<TextReporter>(out, err, false);
}

int ReadFailureCode(const frontend::Interruption *interruption) {
  const int signal = interruption != nullptr ? interruption->signalNumber() : 0;
  return signal != 0 ? frontend::ExitCodeForSignal(signal) : kExitBadFile;
}

// The file, read and checked once for every device; false, having said why, when it fails.
bool ReadForAll(const Command &command, FlashRequest &request, Reporter &reporter,
                frontend::Interruption *interruption) {
  cybtldr::Failure failure;
  request.image = ReadImageFile(command.request.file, &failure, interruption);
  cybtldr::ImageSummary summary;
  if (request.image) failure = request.image->Check(&summary);
  if (!failure.failed()) {
    request.checkedRows = summary.rowCount;
    return true;
  }
  const int signal = interruption != nullptr ? interruption->signalNumber() : 0;
  reporter.Finish({ActionName(command.request.action),
                   signal != 0 ? frontend::ExitCodeForSignal(signal) : kExitBadFile,
                   {},
                   "",
                   signal != 0 ? std::string("interrupted before any device was touched")
                               : failure.InFile(command.request.file),
                   {}});
  return false;
}

int FlashAll(const Command &command, const FlashPlatform &platform, std::ostream &out,
             std::ostream &err, frontend::Interruption *interruption) {
  if (command.request.restart && !platform.appDevice.CanRestartAt()) {
    err << "--restart --all: this system cannot restart one device by its port; restart each "
           "device with --restart --port PORT\n";
    return kExitUsage;
  }
  std::mutex jsonLock;
  const std::unique_ptr<Reporter> whole = WholeRunReporter(command, out, err);
  FlashRequest request = command.request;
  if (!ReadForAll(command, request, *whole, interruption)) return ReadFailureCode(interruption);
  const std::vector<BootloaderEntry> devices = SelectDevices(platform, request);
  if (devices.empty() && !command.json) {
    err << "no matching device in bootloader mode. --all takes the devices in their bootloader, "
           "and with --restart those in application mode too: plug one in, or add --restart\n";
  }
  std::vector<std::string> ports;
  for (const BootloaderEntry &device : devices) ports.push_back(device.port);
  DeviceBoard board(out, err, ports, command.progressBar, {}, system::OutputColumns());
  std::vector<std::unique_ptr<Reporter>> reporters;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (command.json) {
      reporters.push_back(std::make_unique<JsonReporter>(out, jsonLock, devices[i].port));
    } else {
      reporters.push_back(board.ReporterFor(i));
    }
  }
  const std::vector<DeviceRun> runs =
      RunSideBySide(devices, [&](size_t i, const BootloaderEntry &device) {
        return RunFlash(platform, RequestFor(request, device), *reporters[i], interruption);
      });
  if (command.json) {
    PrintSummaryJson(out, runs);
  } else {
    PrintSummary(out, runs);
    board.PrintFailures();
  }
  return WorstOf(runs);
}

int Watch(const Command &command, const FlashPlatform &platform, std::ostream &out,
          std::ostream &err, frontend::Interruption *interruption) {
  std::optional<support::OutputFile> report;
  if (!command.report.empty()) {
    try {
      report.emplace(command.report, support::OutputWay::Append);
    } catch (const std::runtime_error &refused) {
      throw std::runtime_error("cannot append to the report: " + std::string(refused.what()) +
                               "; name a new file or a regular one");
    }
  }
  const std::unique_ptr<Reporter> whole = WholeRunReporter(command, out, err);
  FlashRequest request = command.request;
  if (!ReadForAll(command, request, *whole, interruption)) return ReadFailureCode(interruption);
  FlashRequest arrivals = request;
  if (!platform.appDevice.CanRestartAt()) {
    // Without a port to follow, a restarted device could be taken for another.
    whole->Note(
        "This system cannot restart one device among several: devices that arrive in "
        "application mode are left alone; start them in their bootloader");
  }
  whole->Note("Watching for devices; Ctrl+C ends the watch");
  std::mutex jsonLock;
  DeviceBoard board(out, err, {}, command.progressBar, {}, system::OutputColumns());
  const ReporterFactory reporterFor = [&](const std::string &port) -> std::unique_ptr<Reporter> {
    if (command.json) return std::make_unique<JsonReporter>(out, jsonLock, port);
    return board.ReporterFor(board.AddRow(port));
  };
  StationOptions options;
  // Simulated arrivals end the watch with the last of them, unless --count says otherwise.
  options.count = command.count != 0 ? command.count : command.simulation.arrivals;
  if (report) {
    // Each line on the disk before its device's result is shown.
    options.report = [&report](const std::string &line) {
      report->stream() << line;
      return report->Sync();
    };
  }
  options.appModeArrivals = platform.appDevice.CanRestartAt();
  // Only the failures are kept for the summary: a station may run for weeks.
  std::vector<DeviceRun> failed;
  options.ended = [&failed](const DeviceRun &run) {
    if (run.exitCode != kExitSuccess) failed.push_back(run);
  };
  const StationEnd end = RunStation(platform, arrivals, reporterFor, options, interruption);
  int code = end.worst;
  if (report && end.reportProblem.empty()) {
    if (const std::string problem = report->Finish(); !problem.empty()) {
      err << "tarnwick-flash: the report is missing lines: " << problem << '\n';
    }
  }
  if (!end.reportProblem.empty()) {
    code = WorstExitCode(code, kExitUsage);
    const std::string text = end.reportProblem +
                             ". The watch stopped so that no device goes unrecorded; free space "
                             "for it, or name another --report file, and start the watch again";
    if (command.json) {
      out << ErrorLine(text, kExitUsage) << std::endl;
    } else {
      err << text << '\n';
    }
  }
  if (command.json) {
    PrintStationSummaryJson(out, end.runs, failed, code);
  } else {
    PrintStationSummary(out, end.runs, failed);
  }
  return code;
}

// --wait: -1 once a device the command can use is present, else the exit code.
int AwaitDevice(const Command &command, const FlashPlatform &platform, std::ostream &out,
                std::ostream &err, frontend::Interruption *interruption) {
  ArrivalWanted wanted;
  wanted.selector = command.request.selector;
  switch (command.subcommand) {
    case Subcommand::List:
      wanted = {true, true, {}};
      break;
    case Subcommand::Restart:
      wanted.applicationMode = true;
      break;
    case Subcommand::Leave:
      wanted.bootloader = true;
      break;
    default:
      wanted.bootloader = true;
      wanted.applicationMode = command.request.restart;
      break;
  }
  const WakeOnSignal wake(interruption, platform.sleeper);
  const auto waiting = [&] {
    constexpr const char *kWaiting = "Waiting for a matching device to be plugged in; Ctrl+C stops";
    if (command.json) {
      out << JsonLine({{"event", "note"}, {"text", kWaiting}}) << std::endl;
    } else if (!command.quiet) {
      err << kWaiting << '\n';
    }
  };
  std::string text;
  int code = -1;
  switch (WaitForArrival(platform, wanted, *command.wait, interruption, waiting)) {
    case Arrival::Present:
      return -1;
    case Arrival::TimedOut:
      text = ArrivalTimeoutText(*command.wait);
      code = kExitNoDevice;
      break;
    case Arrival::Interrupted:
      text = "interrupted while waiting for a device; nothing was touched";
      code = frontend::ExitCodeForSignal(wake.signalNumber());
      break;
  }
  if (command.json) out << ErrorLine(text, code) << '\n';
  err << text << '\n';
  return code;
}

int Dispatch(const Command &command, const FlashPlatform &platform, std::ostream &out,
             std::ostream &err, frontend::Interruption *interruption) {
  if (command.wait) {
    if (const int code = AwaitDevice(command, platform, out, err, interruption); code >= 0) {
      return code;
    }
  }
  if (command.subcommand == Subcommand::List) return List(command, platform, out, err);
  if (command.subcommand == Subcommand::Restart || command.subcommand == Subcommand::Leave) {
    std::unique_ptr<Reporter> reporter;
    if (command.json) {
      reporter = std::make_unique<JsonReporter>(out);
    } else {
      reporter = std::make_unique<TextReporter>(out, err, false, command.quiet);
    }
    return command.subcommand == Subcommand::Restart
               ? RunRestart(platform, command.request, *reporter, interruption)
               : RunLeave(platform, command.request, *reporter, interruption);
  }
  if (command.watch) return Watch(command, platform, out, err, interruption);
  if (command.all) return FlashAll(command, platform, out, err, interruption);
  if (const std::string problem =
          SelectionProblem(ListBootloaderDevices(platform.hid, platform.appDevice),
                           platform.appDevice.List(), command.request.selector);
      !problem.empty()) {
    if (command.json) out << ErrorLine(problem, kExitUsage) << std::endl;
    err << "tarnwick-flash: " << problem << '\n';
    return kExitUsage;
  }
  std::unique_ptr<Reporter> reporter;
  if (command.json) {
    reporter = std::make_unique<JsonReporter>(out);
  } else {
    reporter = std::make_unique<TextReporter>(out, err, command.progressBar, command.quiet);
  }
  return RunFlash(platform, command.request, *reporter, interruption);
}

}  // namespace

int RunOnPlatform(const Command &given, PlatformBundle &platform, std::ostream &out,
                  std::ostream &err, frontend::Interruption *interruption, StationOperator *hands) {
  Command command = given;
  // A failure's command starts the same simulated device or recording again.
  CommandLine &started = command.request.command;
  started.simulate = command.simulation.Requested();
  started.simulateDevice = command.simulation.deviceFile;
  started.simulateCount = command.simulation.count;
  started.replay = command.replay;
  std::function<ApplicationWait()> recordedWait;
  if (!command.replay.empty()) {
    const auto *replay = dynamic_cast<const ReplayPlatform *>(&platform);
    const std::optional<TrafficRecord> wait =
        replay != nullptr ? replay->recordedWait() : std::nullopt;
    // A recording holds no device in application mode to wait for, only how the wait ended.
    if (wait) {
      recordedWait = [wait] {
        ApplicationWait ended;
        if (wait->outcome == "back") ended.device = AppModeEntry{0, 0, "", wait->version};
        return ended;
      };
    } else {
      command.request.waitForApplication = false;
    }
  }
  std::optional<support::OutputFile> recording;
  if (command.record == support::kStandardOutputName && !command.json) {
    recording.emplace(out);
  } else if (!command.record.empty()) {
    try {
      recording.emplace(command.record, support::OutputWay::Replace);
    } catch (const std::runtime_error &refused) {
      throw std::runtime_error("cannot write the recording: " + std::string(refused.what()) +
                               "; name a new file or a regular one");
    }
  }
  // Also after a run that failed: the recording is kept for what it shows.
  const auto keepRecording = [&] {
    if (!recording) return;
    if (const std::string problem = recording->Finish(); !problem.empty()) {
      err << "tarnwick-flash: the recording was not kept: " << problem << '\n';
    }
  };
  if (command.subcommand != Subcommand::List) {
    if (const std::string refusal = platform.HoldFlashing("tarnwick-flash.exe"); !refusal.empty()) {
      if (command.json) {
        out << ErrorLine(refusal, kExitNoDevice) << std::endl;
      } else {
        err << "tarnwick-flash: " << refusal << '\n';
      }
      return kExitNoDevice;
    }
  }
  int code = 0;
  try {
    const frontend::ExchangeLogHidApi logged(platform.hid(), err);
    const HidApi &hid = command.verbose ? static_cast<const HidApi &>(logged) : platform.hid();
    if (command.record.empty()) {
      FlashPlatform flash{platform.appDevice(), hid, platform.sleeper()};
      flash.stationOperator = hands;
      flash.recordedWait = recordedWait;
      code = Dispatch(command, flash, out, err, interruption);
    } else {
      support::TrafficStream stream(recording->stream());
      const support::RecordingHidApi recorder(hid, stream);
      FlashPlatform flash{platform.appDevice(), recorder, platform.sleeper()};
      flash.stationOperator = hands;
      flash.markWait = [&recorder](const ApplicationWait &wait) {
        recorder.MarkWait(wait.device ? wait.device->version : std::nullopt,
                          wait.device.has_value());
      };
      try {
        code = Dispatch(command, flash, out, err, interruption);
      } catch (...) {
        keepRecording();
        throw;
      }
      keepRecording();
    }
  } catch (...) {
    platform.Save();
    throw;
  }
  platform.Save();
  return code;
}

int RunCommand(const Command &command, Sleeper &simulatedWaits, std::ostream &out,
               std::ostream &err, frontend::Interruption *interruption) {
  if (command.subcommand == Subcommand::Info) return Info(command, out, interruption);
  if (command.subcommand == Subcommand::Doctor && !command.simulation.Requested()) {
    return RunDoctor(command, out);
  }
  if (command.replay.empty() && command.simulation.Requested()) {
    const frontend::SimulationOptions &simulation = command.simulation;
    if (simulation.arrivals != 0 && simulation.arrivals < simulation.count) {
      throw std::invalid_argument("--simulate-arrivals " + std::to_string(simulation.arrivals) +
                                  " is fewer than the " + std::to_string(simulation.count) +
                                  " devices of --simulate-count, which arrive first");
    }
    frontend::SimulatedSession session(simulation, std::nullopt, &simulatedWaits);
    if (command.subcommand == Subcommand::Doctor) {
      return PrintDoctor(command, SimulatedFindings(session, simulation.refused), out);
    }
    SimulatedArrivals arrivals(session, simulation, simulatedWaits);
    return RunOnPlatform(command, session, out, err, interruption,
                         simulation.arrivals != 0 ? &arrivals : nullptr);
  }
  const std::unique_ptr<PlatformBundle> platform = OpenPlatform(command, simulatedWaits);
  return RunOnPlatform(command, *platform, out, err, interruption);
}

}  // namespace tarnwick::flash
