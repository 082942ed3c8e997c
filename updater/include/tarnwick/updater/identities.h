#pragma once
// The supported devices: Ostrel's Kestrin, Lorvo and Tamble, in both modes.

#include <array>
#include <cstdint>
#include <string_view>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick {

// Application mode: the three models are not told apart; of several attached
// devices, the first in the platform's enumeration order is taken.
inline constexpr std::array<uint16_t, 3> kAppModeProductIds{
    kLorvo.appProductId, kTamble.appProductId, kKestrin.appProductId};

struct BootloaderIdentity {
  uint16_t productId;
  std::string_view firmwareFile;
};

// Bootloader mode, in poll order. The product ID alone selects the image file.
inline constexpr std::array<BootloaderIdentity, 3> kBootloaderIdentities{{
    {kLorvo.bootloaderProductId, "Lorvo.cyacd"},
    {kTamble.bootloaderProductId, "Tamble.cyacd"},
    {kKestrin.bootloaderProductId, "Kestrin.cyacd"},
}};

// One set for all models, in the order they are tested.
inline constexpr std::array<uint16_t, 3> CurrentFirmwareVersions{0x0303, 0x00C9, 0x0112};

bool IsCurrentFirmwareVersion(uint16_t version);

// The firmware file name for a bootloader product ID; empty for one outside the table.
std::string_view FirmwareFileFor(uint16_t productId);

}  // namespace tarnwick
