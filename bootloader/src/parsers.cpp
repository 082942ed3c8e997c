/*
 * Turns device responses into values for the C interface. Each parser first has CheckResponse
 * judge the size, status and framing against the single size its command is answered with. The
 * payload starts at byte 4 and is read only after Success, so on a failure the value outputs keep
 * what the caller had in them. Numbers of several bytes arrive low byte first.
 */
#include <tarnwick/cybtldr.h>

#include "packet.h"
#include "response.h"

namespace {

namespace bl = tarnwick::bootloader;

// Bytes 0x34 0x12 give 0x1234.
uint16_t ReadU16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// Bytes 0x14 0x02 0x01 give 0x010214; the top byte of the result stays 0.
uint32_t ReadU24(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16);
}

// For commands answered by a bare 7-byte frame with data length 0: the status is all there is to
// report.
BootloadResult ParseEmpty(const uint8_t *cmdBuf, uint32_t cmdSize, uint8_t *status) {
  return bl::CheckResponse(cmdBuf, cmdSize, bl::kEmptyResponseSize, status);
}

// For commands answered by an 8-byte frame, whose single payload byte sits at index 4.
BootloadResult ParseOneByte(const uint8_t *cmdBuf, uint32_t cmdSize, uint8_t *value,
                            uint8_t *status) {
  const BootloadResult result =
      bl::CheckResponse(cmdBuf, cmdSize, bl::kOneByteResponseSize, status);
  if (result == Success) *value = cmdBuf[4];
  return result;
}

}  // namespace

extern "C" {

// The 8 payload bytes are the silicon ID (4..7), its revision (8) and the bootloader version
// (9..11). The ID's top byte is widened before its shift, because a value of 0x80 or more moved up
// by 24 does not fit a signed int.
CYBTLDR_API BootloadResult
CyBtldr_ParseEnterBootLoaderCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize, uint32_t *siliconId,
                                      uint8_t *siliconRev, uint32_t *blVersion, uint8_t *status) {
  const BootloadResult result =
      bl::CheckResponse(cmdBuf, cmdSize, bl::kEnterBootLoaderResponseSize, status);
  if (result != Success) return result;
  *siliconId = ReadU24(cmdBuf + 4) | (static_cast<uint32_t>(cmdBuf[7]) << 24);
  *siliconRev = cmdBuf[8];
  *blVersion = ReadU24(cmdBuf + 9);
  return Success;
}

CYBTLDR_API BootloadResult CyBtldr_ParseEraseRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                          uint8_t *status) {
  return ParseEmpty(cmdBuf, cmdSize, status);
}

CYBTLDR_API BootloadResult CyBtldr_ParseProgramRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                            uint8_t *status) {
  return ParseEmpty(cmdBuf, cmdSize, status);
}

CYBTLDR_API BootloadResult CyBtldr_ParseSendDataCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                          uint8_t *status) {
  return ParseEmpty(cmdBuf, cmdSize, status);
}

CYBTLDR_API BootloadResult CyBtldr_ParseSetActiveAppCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint8_t *status) {
  return ParseEmpty(cmdBuf, cmdSize, status);
}

// Success means only that the answer was well formed; comparing the checksum with the expected one
// is left to the caller.
CYBTLDR_API BootloadResult CyBtldr_ParseVerifyRowCmdResult(const uint8_t *cmdBuf, uint32_t cmdSize,
                                                           uint8_t *checksum, uint8_t *status) {
  return ParseOneByte(cmdBuf, cmdSize, checksum, status);
}

// The device's verdict is in *checksumValid, not in the result: a well-formed answer is Success
// whatever that byte holds.
CYBTLDR_API BootloadResult CyBtldr_ParseVerifyChecksumCmdResult(const uint8_t *cmdBuf,
                                                                uint32_t cmdSize,
                                                                uint8_t *checksumValid,
                                                                uint8_t *status) {
  return ParseOneByte(cmdBuf, cmdSize, checksumValid, status);
}

// Payload 00 00 FF 01 gives startRow 0 and endRow 511.
CYBTLDR_API BootloadResult CyBtldr_ParseGetFlashSizeCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint16_t *startRow,
                                                              uint16_t *endRow, uint8_t *status) {
  const BootloadResult result =
      bl::CheckResponse(cmdBuf, cmdSize, bl::kGetFlashSizeResponseSize, status);
  if (result != Success) return result;
  *startRow = ReadU16(cmdBuf + 4);
  *endRow = ReadU16(cmdBuf + 6);
  return Success;
}

CYBTLDR_API BootloadResult CyBtldr_ParseGetAppStatusCmdResult(const uint8_t *cmdBuf,
                                                              uint32_t cmdSize, uint8_t *isValid,
                                                              uint8_t *isActive, uint8_t *status) {
  const BootloadResult result =
      bl::CheckResponse(cmdBuf, cmdSize, bl::kGetAppStatusResponseSize, status);
  if (result != Success) return result;
  *isValid = cmdBuf[4];
  *isActive = cmdBuf[5];
  return Success;
}

}  // extern "C"
