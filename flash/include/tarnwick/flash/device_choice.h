#pragma once
// Which device a run of program, verify or erase uses, and how a device in
// application mode is brought into its bootloader first (--restart).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/transport/hid_api.h>
#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

struct DeviceSelector {
  // --device VID:PID; the product ID of either mode of a model names that model.
  std::optional<uint16_t> vendorId;
  std::optional<uint16_t> productId;
  std::string path;    // --path; empty: any
  std::string port;    // --port: where it sits on the bus, as list shows it; empty: any
  std::string serial;  // --serial: its serial number, as list shows it; empty: any
  // HID paths of other devices: those in bootloader mode before a restart that
  // could not be aimed at one port.
  std::vector<std::string> others;
};

// "7c2e:001a": 1 to 4 hexadecimal digits each; throws std::invalid_argument for
// anything else, a sign, space or 0x too.
void ParseUsbIds(const std::string &text, DeviceSelector &selector);

bool Matches(const DeviceSelector &selector, const BootloaderEntry &device);
bool Matches(const DeviceSelector &selector, const AppModeEntry &device);
std::optional<BootloaderEntry> FindBootloader(const HidApi &hid, const AppModeDevice &apps,
                                              const DeviceSelector &selector);

// Why a run on one device cannot start with this selection, empty when it
// can: more than one device matches (in either mode), or --port and --path
// name different devices. Told from the lists alone, before anything is sent.
std::string SelectionProblem(const std::vector<BootloaderEntry> &bootloaders,
                             const std::vector<AppModeEntry> &apps, const DeviceSelector &selector);

// Sends the restart request to the first device found in application mode
// when it matches the selector's IDs.
RestartOutcome RestartApplication(AppModeDevice &device, const DeviceSelector &selector);

// Looks for the device whenever devices may have come or gone (every poll
// period where that is not heard of) until the updater's bootloader wait limit
// has passed or a signal arrived.
std::optional<BootloaderEntry> WaitForBootloader(const HidApi &hid, const AppModeDevice &apps,
                                                 const DeviceSelector &selector, Sleeper &sleeper,
                                                 const frontend::Interruption *interruption);

}  // namespace tarnwick::flash
