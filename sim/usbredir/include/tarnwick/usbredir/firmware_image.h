#pragma once
// A firmware image as the device needs to know it: the chip it is made for,
// the rows it holds, and the flash layout that fits it exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/sim/simulated_device.h"

namespace tarnwick::usbredir {

struct ImageRow {
  uint8_t arrayId = 0;
  uint16_t rowNum = 0;
  std::vector<uint8_t> data;
};

struct FirmwareImage {
  uint32_t siliconId = 0;
  uint8_t siliconRevision = 0;
  uint8_t checksumType = 0;
  std::vector<ImageRow> rows;
};

// Reads the file with the project's .cyacd reader; throws std::runtime_error
// naming what was wrong.
FirmwareImage ReadFirmwareImage(const std::string &path);

// The chip the image is made for, with one flash array per array ID that
// spans exactly the image's rows.
sim::DeviceConfig DeviceConfigFor(const FirmwareImage &image);

// The first row whose flash content differs from the image, as a short text;
// nothing when the flash holds the whole image.
std::optional<std::string> FirstDifference(const sim::SimulatedDevice &device,
                                           const FirmwareImage &image);

}  // namespace tarnwick::usbredir
