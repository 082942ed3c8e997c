#include "response.h"

#include "packet.h"

namespace tarnwick::bootloader {

BootloadResult CheckResponse(const uint8_t *response, uint32_t size, uint32_t expectedSize,
                             uint8_t *status) {
  if (size != expectedSize) return LengthError;
  // A device that reports an error may not frame its answer well; its status
  // is the more useful result.
  if (response[1] != 0) {
    *status = response[1];
    return DeviceStatusFlag + response[1];
  }
  const uint32_t dataLength = expectedSize - kFrameOverhead;
  if (response[0] != kStartByte || response[2] != dataLength || response[3] != 0 ||
      response[size - 1] != kEndByte) {
    return DataError;
  }
  *status = 0;
  return Success;
}

}  // namespace tarnwick::bootloader
