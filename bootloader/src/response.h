#pragma once

#include <tarnwick/cybtldr.h>

#include <cstdint>

namespace tarnwick::bootloader {

// The checks every parser makes, in their order: size, then status, then
// framing. Writes *status only on Success (0) and on a device status result.
BootloadResult CheckResponse(const uint8_t *response, uint32_t size, uint32_t expectedSize,
                             uint8_t *status);

}  // namespace tarnwick::bootloader
