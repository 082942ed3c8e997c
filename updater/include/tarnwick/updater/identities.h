#pragma once
// The supported devices: Ostrel's Kestrin, Lorvo and Tamble, in both modes.

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick {

inline constexpr uint16_t kOstrelVendorId = 0x7C2E;

// Application mode: the three models are not told apart; of several attached
// devices, the first in the platform's enumeration order is taken.
inline constexpr std::array<uint16_t, 3> kAppModeProductIds{0x0019, 0x001B, 0x0025};
// The same identities as Windows device-interface path substrings (case-sensitive).
inline constexpr std::array<std::string_view, 3> kAppModeMatchStrings{
    "vid_7c2e&pid_0019", "vid_7c2e&pid_001b", "vid_7c2e&pid_0025"};

struct BootloaderIdentity {
  uint16_t productId;
  std::string_view firmwareFile;
};

// Bootloader mode, in poll order. The product ID alone selects the image file.
inline constexpr std::array<BootloaderIdentity, 3> kBootloaderIdentities{{
    {0x001A, "Lorvo.cyacd"},
    {0x001C, "Tamble.cyacd"},
    {0x0026, "Kestrin.cyacd"},
}};

// One set for all models, in the order they are tested.
inline constexpr std::array<uint16_t, 3> CurrentFirmwareVersions{0x0303, 0x00C9, 0x0112};

bool IsCurrentFirmwareVersion(uint16_t version);

// The firmware file name for a bootloader product ID; empty for one outside the table.
std::string_view FirmwareFileFor(uint16_t productId);

}  // namespace tarnwick
