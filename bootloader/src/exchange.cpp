/*
 * Sends one command and reads its response, stopping at the first step that fails.
 */
#include "exchange.h"

namespace tarnwick::bootloader {

BootloadResult ExchangePacket(const TransportRef &transport, const CommandPacket &command,
                              ResponseBuffer &response) {
  if (BootloadResult result = transport.Validate()) return result;
  if (int32_t written = transport.Write(command.bytes.data(), static_cast<int32_t>(command.size))) {
    return CommunicationError(written);
  }
  // A nonzero value is the transport's own error code, which CommunicationError turns into a
  // result.
  if (int32_t read = transport.Read(response.data(), static_cast<int32_t>(command.responseSize))) {
    return CommunicationError(read);
  }
  return Success;
}

}  // namespace tarnwick::bootloader
