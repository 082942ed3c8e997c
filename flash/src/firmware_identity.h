#pragma once
// Which model and version a firmware file is for, as the file's own device
// descriptor says, in the words the programs use for it.

#include <cstdint>
#include <optional>
#include <string>

#include <tarnwick/device/device_descriptor.h>

namespace tarnwick::flash {

// The model's name for one of ours, else the product ID.
std::string ApplicationModelName(uint16_t appProductId);

// "<model>, firmware 7.7.1"; says so when the file holds no descriptor.
std::string FirmwareIdentityText(const std::optional<DeviceDescriptor> &descriptor);

}  // namespace tarnwick::flash
