#pragma once

#include <tarnwick/cybtldr.h>

#include <cstdint>

namespace tarnwick::bootloader {

// The CyBtldr_Create...Cmd builders under the checksum type given first
// (1 is the CRC, anything else the sum) instead of a session's: each writes
// the whole packet to cmdBuf, its size to *cmdSize and the expected response
// size to *resSize, and returns Success; LengthError, writing nothing, when
// the data would not fit the 16-bit length field.

BootloadResult CreateEnterBootLoaderCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                        uint32_t *resSize);
BootloadResult CreateExitBootLoaderCmd(int32_t checksumType, uint8_t data, uint8_t *cmdBuf,
                                       uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateProgramRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                   const uint8_t *buf, uint16_t size, uint8_t *cmdBuf,
                                   uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateEraseRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                 uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateVerifyRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                  uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateVerifyChecksumCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                       uint32_t *resSize);
BootloadResult CreateGetFlashSizeCmd(int32_t checksumType, uint8_t arrayId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateSendDataCmd(int32_t checksumType, const uint8_t *buf, uint16_t size,
                                 uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateSyncBootLoaderCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                       uint32_t *resSize);
BootloadResult CreateGetAppStatusCmd(int32_t checksumType, uint8_t appId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize);
BootloadResult CreateSetActiveAppCmd(int32_t checksumType, uint8_t appId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize);

}  // namespace tarnwick::bootloader
