#include "builders.h"

#include "packet.h"

namespace tarnwick::bootloader {

namespace {

BootloadResult Build(Command command, std::span<const uint8_t> fields,
                     std::span<const uint8_t> data, uint32_t responseSize, int32_t checksumType,
                     uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  // A wrapped length field would frame a packet the device reads as another.
  if (fields.size() + data.size() > kMaxDataLength) return LengthError;
  *resSize = responseSize;
  *cmdSize = WritePacket(command, fields, data, checksumType, cmdBuf);
  return Success;
}

BootloadResult BuildBare(Command command, uint32_t responseSize, int32_t checksumType,
                         uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  // Two empty spans: the packet carries neither parameters nor data.
  return Build(command, {}, {}, responseSize, checksumType, cmdBuf, cmdSize, resSize);
}

BootloadResult BuildWithByte(Command command, uint8_t value, uint32_t responseSize,
                             int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                             uint32_t *resSize) {
  // A one-element array, so that the byte can be passed as a span; it only has to live until Build
  // returns.
  const uint8_t fields[] = {value};
  return Build(command, fields, {}, responseSize, checksumType, cmdBuf, cmdSize, resSize);
}

BootloadResult BuildRowAddress(Command command, uint8_t arrayId, uint16_t rowNum,
                               std::span<const uint8_t> data, uint32_t responseSize,
                               int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                               uint32_t *resSize) {
  // The row number goes low byte first: array 1 and row 0x0123 give the bytes 0x01, 0x23, 0x01.
  // Data, if there is any, is passed separately from these three.
  const uint8_t fields[] = {arrayId, LowByte(rowNum), HighByte(rowNum)};
  return Build(command, fields, data, responseSize, checksumType, cmdBuf, cmdSize, resSize);
}

}  // namespace

BootloadResult CreateEnterBootLoaderCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                        uint32_t *resSize) {
  return BuildBare(Command::EnterBootLoader, kEnterBootLoaderResponseSize, checksumType, cmdBuf,
                   cmdSize, resSize);
}

BootloadResult CreateExitBootLoaderCmd(int32_t checksumType, uint8_t data, uint8_t *cmdBuf,
                                       uint32_t *cmdSize, uint32_t *resSize) {
  // No response is read, but callers still get the frame size of one.
  return BuildWithByte(Command::ExitBootLoader, data, kEmptyResponseSize, checksumType, cmdBuf,
                       cmdSize, resSize);
}

BootloadResult CreateProgramRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                   const uint8_t *buf, uint16_t size, uint8_t *cmdBuf,
                                   uint32_t *cmdSize, uint32_t *resSize) {
  // The span only points at the caller's bytes, so buf must stay readable for size bytes during
  // the call.
  return BuildRowAddress(Command::ProgramRow, arrayId, rowNum, {buf, size}, kEmptyResponseSize,
                         checksumType, cmdBuf, cmdSize, resSize);
}

BootloadResult CreateEraseRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                 uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  return BuildRowAddress(Command::EraseRow, arrayId, rowNum, {}, kEmptyResponseSize, checksumType,
                         cmdBuf, cmdSize, resSize);
}

BootloadResult CreateVerifyRowCmd(int32_t checksumType, uint8_t arrayId, uint16_t rowNum,
                                  uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  // The same three address bytes as an erase, but the response carries a byte, so the caller has
  // to read the size given in *resSize.
  return BuildRowAddress(Command::VerifyRow, arrayId, rowNum, {}, kOneByteResponseSize,
                         checksumType, cmdBuf, cmdSize, resSize);
}

BootloadResult CreateVerifyChecksumCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                       uint32_t *resSize) {
  return BuildBare(Command::VerifyChecksum, kOneByteResponseSize, checksumType, cmdBuf, cmdSize,
                   resSize);
}

BootloadResult CreateGetFlashSizeCmd(int32_t checksumType, uint8_t arrayId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize) {
  return BuildWithByte(Command::GetFlashSize, arrayId, kGetFlashSizeResponseSize, checksumType,
                       cmdBuf, cmdSize, resSize);
}

BootloadResult CreateSendDataCmd(int32_t checksumType, const uint8_t *buf, uint16_t size,
                                 uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  // Unlike CreateProgramRowCmd, this puts no array or row in the packet; the bytes go as data
  // alone.
  return Build(Command::SendData, {}, {buf, size}, kEmptyResponseSize, checksumType, cmdBuf,
               cmdSize, resSize);
}

BootloadResult CreateSyncBootLoaderCmd(int32_t checksumType, uint8_t *cmdBuf, uint32_t *cmdSize,
                                       uint32_t *resSize) {
  return BuildBare(Command::SyncBootLoader, kEmptyResponseSize, checksumType, cmdBuf, cmdSize,
                   resSize);
}

BootloadResult CreateGetAppStatusCmd(int32_t checksumType, uint8_t appId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize) {
  // Has its own response size, while CreateSetActiveAppCmd, with the same single parameter,
  // expects an empty response.
  return BuildWithByte(Command::GetAppStatus, appId, kGetAppStatusResponseSize, checksumType,
                       cmdBuf, cmdSize, resSize);
}

BootloadResult CreateSetActiveAppCmd(int32_t checksumType, uint8_t appId, uint8_t *cmdBuf,
                                     uint32_t *cmdSize, uint32_t *resSize) {
  return BuildWithByte(Command::SetActiveApp, appId, kEmptyResponseSize, checksumType, cmdBuf,
                       cmdSize, resSize);
}

}  // namespace tarnwick::bootloader
