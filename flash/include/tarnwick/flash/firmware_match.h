#pragma once
// Whether a firmware file fits the device it is about to be written to: the
// same model, and not older than what the device runs. Decided before the
// device is touched, from the file's own device descriptor.

#include <cstdint>
#include <optional>
#include <string>

#include <tarnwick/device/device_descriptor.h>

namespace tarnwick::flash {

struct MatchOverrides {
  bool force = false;       // --force: another model's file
  bool allowOlder = false;  // --allow-older: an older version than the device's
};

// The device as the search saw it: in bootloader mode its version is unknown.
struct MatchTarget {
  uint16_t appProductId = 0;
  std::optional<uint16_t> version;
  std::string location;
};

struct MatchVerdict {
  std::string refusal;  // empty: it may be written
  std::string warning;  // a line to show when it is written anyway; empty: none
};

// fileName as the user named it.
MatchVerdict MatchFirmware(const std::optional<DeviceDescriptor> &file, const std::string &fileName,
                           const MatchTarget &target, MatchOverrides overrides);

// The application product ID of the model with this bootloader product ID;
// none for another device.
std::optional<uint16_t> AppProductIdOfBootloader(uint16_t bootloaderProductId);

}  // namespace tarnwick::flash
