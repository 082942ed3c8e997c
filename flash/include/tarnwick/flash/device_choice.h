#pragma once
// Which device a run of program, verify or erase uses, and how a device in
// application mode is brought into its bootloader first (--restart).

#include <cstdint>
#include <optional>
#include <string>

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
  std::string path;  // --path; empty: any
};

// "7c2e:001a": 1 to 4 hexadecimal digits each; throws std::invalid_argument for
// anything else, a sign, space or 0x too.
void ParseUsbIds(const std::string &text, DeviceSelector &selector);

bool Matches(const DeviceSelector &selector, const BootloaderEntry &device);
// The selector's IDs (not its path) take a device with these IDs, in either mode.
bool MatchesIds(const DeviceSelector &selector, uint16_t vendorId, uint16_t productId);
std::optional<BootloaderEntry> FindBootloader(const HidApi &hid, const DeviceSelector &selector);

// NoPermission and InUse: a device was found but the system would not open it.
enum class RestartOutcome { Sent, NoDevice, NoPermission, InUse };
// Sends the restart request to the first device found in application mode
// when it matches the selector's IDs.
RestartOutcome RestartApplication(AppModeDevice &device, const DeviceSelector &selector);

// Looks for the device every poll period until the updater's bootloader wait
// limit has passed or a signal arrived.
std::optional<BootloaderEntry> WaitForBootloader(const HidApi &hid, const DeviceSelector &selector,
                                                 Sleeper &sleeper,
                                                 const console::Interruption *interruption);

}  // namespace tarnwick::flash
