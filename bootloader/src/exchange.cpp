#include "exchange.h"

#include "transport_check.h"

namespace tarnwick::bootloader {

BootloadResult ExchangePacket(const BootloaderTransport *transport, const CommandPacket &command,
                              ResponseBuffer &response) {
  if (BootloadResult result = ValidateTransport(transport)) return result;
  if (int32_t written =
          transport->write(command.bytes.data(), static_cast<int32_t>(command.size))) {
    return CommunicationError(written);
  }
  if (int32_t read = transport->read(response.data(), static_cast<int32_t>(command.responseSize))) {
    return CommunicationError(read);
  }
  return Success;
}

}  // namespace tarnwick::bootloader
