#pragma once

#include <tarnwick/cybtldr.h>

#include <array>
#include <cstdint>

#include "packet.h"
#include "transport_check.h"

namespace tarnwick::bootloader {

// What the exchanges of one operation need: the transport they go through and
// the checksum type their commands are built under.
struct Link {
  TransportRef transport;
  int32_t checksumType = 0;
};

// A command as built by one of the Create...Cmd builders.
struct CommandPacket {
  std::array<uint8_t, kPacketBufferSize> bytes;
  uint32_t size = 0;
  uint32_t responseSize = 0;
};

using ResponseBuffer = std::array<uint8_t, kPacketBufferSize>;

// Writes the command through transport and, if that succeeded, reads its
// response; a failing callback's value comes back with CommunicationErrorFlag
// and the response is not to be looked at. An unusable transport (see
// TransportRef::Validate) gives its result and nothing is called.
BootloadResult ExchangePacket(const TransportRef &transport, const CommandPacket &command,
                              ResponseBuffer &response);

// Runs one of the Create...Cmd builders of builders.h, args (checksum type
// first) before the packet outputs, into a packet.
template <typename Builder, typename... Args>
CommandPacket BuildCommand(Builder build, Args... args) {
  CommandPacket command;
  build(args..., command.bytes.data(), &command.size, &command.responseSize);
  return command;
}

// Exchanges the command and checks its response with the matching
// CyBtldr_Parse...CmdResult, which writes outputs on Success. The status
// byte is not handed back: a device status is already in the result.
template <typename Parse, typename... Outputs>
BootloadResult ExchangeChecked(const TransportRef &transport, const CommandPacket &command,
                               Parse parse, Outputs... outputs) {
  ResponseBuffer response;
  if (BootloadResult result = ExchangePacket(transport, command, response)) return result;
  uint8_t status = 0;
  return parse(response.data(), command.responseSize, outputs..., &status);
}

}  // namespace tarnwick::bootloader
