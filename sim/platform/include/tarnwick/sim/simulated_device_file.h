#pragma once
// --simulate-device FILE: the simulated device kept in a JSON file between runs,
// so that an interrupted or failed update is finished by the next run:
//   {"mode": "application" | "bootloader", "version": <bcdDevice>,
//    "flash": [{"array": A, "row": R, "data": "<hex>"}, ...]}
// Each value has its type and the range of the device: a version from 0 to
// 65535, a row of the demo device's flash with at most a row's bytes (fewer
// are padded as erased).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::sim {

struct FlashRow {
  uint8_t array = 0;
  uint16_t row = 0;
  std::vector<uint8_t> data;
  bool operator==(const FlashRow &) const = default;
};

struct DeviceSnapshot {
  bool inBootloader = false;
  uint16_t version = demo::kOldVersion;
  std::vector<FlashRow> flash;  // empty: the flash the version's demo device is made with
  bool operator==(const DeviceSnapshot &) const = default;
};

// Throws std::runtime_error naming the file and what is wrong with it; refuses
// a path that is not a regular file before opening it.
DeviceSnapshot ReadDeviceFile(const std::string &path);
// The same from the file's text; name stands for the file in the messages.
DeviceSnapshot ParseDeviceFile(std::string_view text, const std::string &name);
void WriteDeviceFile(const std::string &path, const DeviceSnapshot &snapshot);
std::string DeviceFileText(const DeviceSnapshot &snapshot);

// The device's mode, version and every row of its flash arrays.
DeviceSnapshot TakeSnapshot(const SimulatedDevice &device, const std::vector<FlashArray> &arrays);
SimulatedSetupOptions SetupOptionsFor(const DeviceSnapshot &snapshot);
void WriteFlash(SimulatedDevice &device, const DeviceSnapshot &snapshot);

}  // namespace tarnwick::sim
