/*
 * Runs the restart and leave commands, which move a device between application mode and its
 * bootloader without programming it. Each run finds a device by the request's selector, sends one
 * request, and then waits for the device to appear in the other mode; leave can skip that wait.
 * Every path of both commands ends in Finish, which reports the message and hands back the exit
 * code. RestartMatching also adjusts the selector it is given, so that the wait after it follows
 * the device that was restarted.
 */
#include <tarnwick/flash/mode_change.h>

#include <array>
#include <string>

#include <tarnwick/cybtldr.h>
#include <tarnwick/flash/application_wait.h>
#include <tarnwick/flash/exit_codes.h>

#include "wake_on_signal.h"

namespace tarnwick::flash {
namespace {

// Returns the code it was given, so that a caller can report and return in one statement. The
// version is passed only when the firmware was seen to start.
int Finish(Reporter &reporter, const char *action, int code, const std::string &message,
           std::optional<uint16_t> version = {}) {
  reporter.Finish({action, code, {}, "", message, version});
  return code;
}

std::string RefusalText(RestartOutcome outcome) {
  switch (outcome) {
    case RestartOutcome::NoPermission:
      return "this user may not open the device in application mode; install the udev rule (from "
             "the package or cmake --install), then plug the device in again";
    case RestartOutcome::InUse:
      return "another program is using the device in application mode; close that program and "
             "try again";
    // NoDevice gets the text below. Sent is no refusal, and RunRestart asks for a text only for
    // the other outcomes.
    case RestartOutcome::NoDevice:
    case RestartOutcome::Sent:
      break;
  }
  return "no matching device in application mode. Plug one in, or see tarnwick-flash list";
}

}  // namespace

// follow is changed in place: on the first way it ends up naming the port, on the second the
// bootloaders to pass over. Callers hand in a copy if they still need the original selector.
RestartOutcome RestartMatching(const FlashPlatform &platform, DeviceSelector &follow) {
  AppModeDevice &apps = platform.appDevice;
  if (apps.CanRestartAt()) {
    for (const AppModeEntry &entry : apps.List()) {
      if (!Matches(follow, entry)) continue;
      // Only the first match is tried, and its outcome is returned even when it is a refusal, so
      // that the user hears why that device could not be restarted.
      const RestartOutcome outcome = apps.RestartAt(entry.location);
      if (outcome == RestartOutcome::Sent) {
        // The port tells it; its bootloader need not report the same serial number.
        follow.port = entry.location;
        follow.serial.clear();
      }
      return outcome;
    }
    return RestartOutcome::NoDevice;
  }
  // A port asked for cannot be told apart by the search.
  if (!follow.port.empty()) return RestartOutcome::NoDevice;
  // Noted before the restart is sent. Afterwards the restarted device would be one more bootloader
  // in the list, with nothing to tell it from those that were there already.
  for (const BootloaderEntry &present : ListBootloaderDevices(platform.hid, platform.appDevice)) {
    follow.others.push_back(present.path);
  }
  return RestartApplication(platform.appDevice, follow);
}

int RunRestart(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
               frontend::Interruption *interruption) {
  constexpr const char *kAction = "restart";
  const WakeOnSignal wake(interruption, platform.sleeper);
  // A copy, because RestartMatching rewrites it and the request is const.
  DeviceSelector follow = request.selector;
  const RestartOutcome outcome = RestartMatching(platform, follow);
  if (outcome != RestartOutcome::Sent) {
    return Finish(reporter, kAction, kExitNoDevice, RefusalText(outcome));
  }
  reporter.Note("Restart request sent; waiting for the bootloader...");
  const std::optional<BootloaderEntry> device =
      WaitForBootloader(platform.hid, platform.appDevice, follow, platform.sleeper, interruption);
  // Tested before the missing device: a wait cut short by a signal may also return nothing, and
  // would otherwise be reported as a device that did not come back.
  if (wake.signalNumber() != 0) {
    return Finish(reporter, kAction, frontend::ExitCodeForSignal(wake.signalNumber()),
                  "interrupted while waiting for the restarted device; see tarnwick-flash list");
  }
  if (!device) {
    return Finish(reporter, kAction, kExitNoDevice,
                  "the device did not come back in bootloader mode. Unplug it, plug it in again "
                  "and run the command again");
  }
  return Finish(reporter, kAction, kExitSuccess,
                "the device waits in its bootloader at " + device->port);
}

int RunLeave(const FlashPlatform &platform, const FlashRequest &request, Reporter &reporter,
             frontend::Interruption *interruption) {
  constexpr const char *kAction = "leave";
  const WakeOnSignal wake(interruption, platform.sleeper);
  const std::optional<BootloaderEntry> device =
      FindBootloader(platform.hid, platform.appDevice, request.selector);
  if (!device) {
    return Finish(reporter, kAction, kExitNoDevice,
                  "no matching device in bootloader mode. Plug one in, or see tarnwick-flash list");
  }
  hid_device *handle = platform.hid.OpenPath(device->path.c_str());
  if (handle == nullptr)
    return Finish(reporter, kAction, kExitNoDevice, "cannot open " + device->path);
  // Listed before the device leaves: one of its model already in application mode is another.
  std::optional<ProgrammedDevice> leaving;
  // An empty leaving also means that no wait was asked for, which is what the test after sending
  // goes by.
  if (request.waitForApplication) leaving.emplace(platform.appDevice, *device);
  // The library's default checksum type (the sum), as no file names the device's.
  std::array<uint8_t, 8> packet{};
  uint32_t size = 0;
  uint32_t responseSize = 0;
  // Fills the packet and sets size, so that just the bytes of the command are sent. No answer is
  // read after the write, so responseSize serves only the call.
  CyBtldr_CreateExitBootLoaderCmd(0, packet.data(), &size, &responseSize);
  int32_t written = 0;
  std::string linkFailure;
  {
    // The inner scope ends the transport before its handle is closed, so the failure text is
    // copied out while the transport still exists.
    HidTransport transport(platform.hid, handle, request.timeoutMs);
    written = transport.Write(std::span<const uint8_t>(packet.data(), size));
    linkFailure = transport.lastFailure();
  }
  // Closed before the result is looked at, so that the failed and the successful path both release
  // the handle, and it is not held open during the wait.
  platform.hid.Close(handle);
  if (written != 0) {
    return Finish(reporter, kAction, kExitCommunication,
                  "Exit Bootloader could not be sent to " + device->port +
                      (linkFailure.empty() ? std::string() : " (" + linkFailure + ")") +
                      ". Unplug the device, plug it in again and run the command again");
  }
  if (!leaving) return Finish(reporter, kAction, kExitSuccess, "Exit Bootloader sent");
  reporter.Note("Waiting for the device to start its firmware...");
  const ApplicationWait wait = WaitForApplication(*leaving, platform.sleeper, interruption);
  if (wait.device) return Finish(reporter, kAction, kExitSuccess, "success", wait.device->version);
  if (wait.interrupted) {
    return Finish(reporter, kAction, frontend::ExitCodeForSignal(wake.signalNumber()),
                  "interrupted while waiting for the device to start its firmware");
  }
  // Neither a device nor an interruption: the time ran out. This has an exit code of its own, so
  // that a script can tell it from a failed transfer.
  return Finish(reporter, kAction, kExitStaysInBootloader,
                "its firmware did not start within 30 s, and the device stays in its bootloader "
                "(its firmware may be missing or damaged). Program it with tarnwick-flash program "
                "FILE");
}

}  // namespace tarnwick::flash
