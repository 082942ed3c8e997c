#pragma once

#include <tarnwick/cybtldr.h>

#include <array>
#include <cstdint>

#include "packet.h"

namespace tarnwick::bootloader {

// A command as built by one of the CyBtldr_Create...Cmd builders.
struct CommandPacket {
  std::array<uint8_t, kPacketBufferSize> bytes;
  uint32_t size = 0;
  uint32_t responseSize = 0;
};

using ResponseBuffer = std::array<uint8_t, kPacketBufferSize>;

// Writes the command through the current transport and, if that succeeded,
// reads its response; a failing callback's value comes back with
// CommunicationErrorFlag and the response is not to be looked at.
BootloadResult ExchangePacket(const CommandPacket &command, ResponseBuffer &response);

}  // namespace tarnwick::bootloader
