#pragma once
// The nonzero status bytes of Ostrel's bootloader, as a user reads them: a
// name and what it means for the update. The simulated device keeps its own
// copy of the values (a test holds the two together).

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick {

struct BootloaderStatus {
  uint8_t value;
  std::string_view name;
  std::string_view meaning;  // what happened, in words, without a final stop
};

inline constexpr std::array<BootloaderStatus, 9> kBootloaderStatuses{{
    {0x05, "not supported", "the bootloader does not answer this question"},
    {0x10, "bad frame", "the packet reached the device damaged (start byte, length or end byte)"},
    {0x11, "bad checksum", "the packet reached the device with a wrong checksum"},
    {0x12, "unknown command", "the bootloader does not know the command"},
    {0x13, "bad length", "the packet's data length is wrong for its command"},
    {0x14, "no such array",
     "the device has no flash array with this ID: the file is for another device"},
    {0x15, "row out of range",
     "the row lies outside the device's flash array: the file is for another device"},
    {0x16, "row too long",
     "the row holds more bytes than the device's rows: the file is for another device"},
    {0x18, "no such application", "the device holds no application with this number"},
}};

// Null for a value that is not in the table.
constexpr const BootloaderStatus *FindBootloaderStatus(uint8_t value) {
  for (const BootloaderStatus &status : kBootloaderStatuses) {
    if (status.value == value) return &status;
  }
  return nullptr;
}

}  // namespace tarnwick
