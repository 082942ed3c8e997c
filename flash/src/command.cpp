#include <tarnwick/flash/command.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>

#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/doctor_command.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/flash/json_line.h>
#include <tarnwick/flash/recording_hid_api.h>
#include <tarnwick/flash/replay_hid_api.h>
#include <tarnwick/flash/system_platform.h>

#include "child_process.h"

#include <nlohmann/json.hpp>

namespace tarnwick::flash {
namespace {

// A recording holds no device in application mode.
class NoAppModeDevice final : public AppModeDevice, public AppModeLister {
 public:
  int32_t SearchAndOpen() override { return -1; }
  DescriptorRead ReadDeviceDescriptor() override { return {}; }
  void SendRestartRequest() override {}
  void Release() override {}
  std::vector<AppModeEntry> List() override { return {}; }
};

int Info(const Command &command, std::ostream &out) {
  const ImageInfo info = ReadImageInfo(command.request.file);
  if (command.json) {
    out << JsonLine(ImageInfoJson(command.request.file, info)) << '\n';
  } else {
    PrintImageInfo(out, command.request.file, info);
  }
  return info.problem.empty() ? kExitSuccess : kExitBadFile;
}

constexpr const char *kNoDevicePresent =
    "No supported device is present. Plug in Kestrin, Lorvo or Tamble; tarnwick-flash doctor "
    "tells why a device that is plugged in is not seen.";

int List(const Command &command, const FlashPlatform &platform, std::ostream &out,
         std::ostream &err) {
  const std::vector<AppModeEntry> apps = platform.lister.List();
  const std::vector<BootloaderEntry> bootloaders = ListBootloaderDevices(platform.hid);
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

int FlashAll(const Command &command, const FlashPlatform &platform, std::ostream &out,
             std::ostream &err, console::Interruption *interruption) {
  std::vector<BootloaderEntry> devices;
  for (const BootloaderEntry &device : ListBootloaderDevices(platform.hid)) {
    if (Matches(command.request.selector, device)) devices.push_back(device);
  }
  if (devices.empty()) {
    err << "no matching device in bootloader mode. --all takes only devices in their "
           "bootloader: restart one with "
        << ActionName(command.request.action)
        << " --restart (without --all), or plug it in while holding it in its bootloader\n";
    // --json still ends with its summary, which a script reads.
    if (!command.json) return kExitNoDevice;
  }
  const std::vector<DeviceRun> runs = RunEach(devices, [&](const BootloaderEntry &device) {
    out.flush();
    return RunThisProgram(ChildArguments(command.arguments, device.path), interruption);
  });
  if (command.json) {
    PrintSummaryJson(out, runs);
  } else {
    PrintSummary(out, runs);
  }
  return WorstOf(runs);
}

int Dispatch(const Command &command, const FlashPlatform &platform, std::ostream &out,
             std::ostream &err, console::Interruption *interruption) {
  if (command.subcommand == Subcommand::List) return List(command, platform, out, err);
  if (command.all) return FlashAll(command, platform, out, err, interruption);
  std::unique_ptr<Reporter> reporter;
  if (command.json) {
    reporter = std::make_unique<JsonReporter>(out);
  } else {
    reporter = std::make_unique<TextReporter>(out, err, command.progressBar);
  }
  return RunFlash(platform, command.request, *reporter, interruption);
}

}  // namespace

int RunCommand(const Command &given, Sleeper &sleeper, std::ostream &out, std::ostream &err,
               console::Interruption *interruption) {
  if (given.subcommand == Subcommand::Info) return Info(given, out);
  if (given.subcommand == Subcommand::Doctor) return RunDoctor(given, out);
  Command command = given;
  // A recording holds no device in application mode to wait for.
  if (!command.replay.empty()) command.request.waitForApplication = false;
  std::ofstream recording;
  if (!command.record.empty()) {
    recording.open(command.record, std::ios::trunc);
    if (!recording) throw std::runtime_error("cannot write the recording " + command.record);
  }
  const PlatformBody body = [&](AppModeDevice &device, AppModeLister &lister, const HidApi &hid) {
    if (command.record.empty()) {
      return Dispatch(command, {device, lister, hid, sleeper}, out, err, interruption);
    }
    const RecordingHidApi recorder(hid, recording);
    return Dispatch(command, {device, lister, recorder, sleeper}, out, err, interruption);
  };
  if (!command.replay.empty()) {
    const ReplayHidApi replay(ReadTrafficLog(command.replay));
    NoAppModeDevice none;
    return body(none, none, replay);
  }
  if (command.simulation.Requested()) return RunOnSimulatedDevice(command.simulation, body);
  return RunOnSystemDevices(body);
}

}  // namespace tarnwick::flash
