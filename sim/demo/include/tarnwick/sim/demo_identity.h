#pragma once
// The identity of the demo device that --simulate and the window test run
// against: a Lorvo with this chip and flash. cyacd-gen --demo writes the demo
// firmware from these same values, so the images always fit the simulated chip.

#include <algorithm>
#include <cstdint>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick::sim::demo {

inline constexpr uint32_t kSiliconId = 0x1E9602A8;
inline constexpr uint8_t kSiliconRevision = 0x00;
inline constexpr uint8_t kArrayId = 0x00;
inline constexpr uint16_t kFirstRow = 0x0000;
inline constexpr uint16_t kLastRow = 0x00FF;
inline constexpr uint16_t kRowSize = 128;
// 0: byte sum, 1: CRC-16, as in the header of a .cyacd file.
inline constexpr uint8_t kChecksumType = 0;
inline constexpr OstrelModel kModel = kLorvo;
// The version the demo device runs before an update; not one of the current ones.
inline constexpr uint16_t kOldVersion = 0x0302;
// The version the demo images carry: the newest current firmware version.
inline constexpr uint16_t kNewVersion = std::ranges::max(kCurrentFirmwareVersions);

}  // namespace tarnwick::sim::demo
