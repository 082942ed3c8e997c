#include <tarnwick/cybtldr.h>

#include "packet.h"

namespace {

using tarnwick::bootloader::Command;
using tarnwick::bootloader::HighByte;
using tarnwick::bootloader::LowByte;
namespace bl = tarnwick::bootloader;

BootloadResult Build(Command command, std::span<const uint8_t> fields, std::span<const uint8_t> data,
                     uint32_t responseSize, uint8_t *cmdBuf, uint32_t *cmdSize,
                     uint32_t *resSize) {
  *resSize = responseSize;
  *cmdSize = bl::WritePacket(command, fields, data, cmdBuf);
  return Success;
}

BootloadResult BuildBare(Command command, uint32_t responseSize, uint8_t *cmdBuf,
                         uint32_t *cmdSize, uint32_t *resSize) {
  return Build(command, {}, {}, responseSize, cmdBuf, cmdSize, resSize);
}

BootloadResult BuildWithByte(Command command, uint8_t value, uint32_t responseSize,
                             uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  const uint8_t fields[] = {value};
  return Build(command, fields, {}, responseSize, cmdBuf, cmdSize, resSize);
}

BootloadResult BuildRowAddress(Command command, uint8_t arrayId, uint16_t rowNum,
                               std::span<const uint8_t> data, uint32_t responseSize,
                               uint8_t *cmdBuf, uint32_t *cmdSize, uint32_t *resSize) {
  const uint8_t fields[] = {arrayId, LowByte(rowNum), HighByte(rowNum)};
  return Build(command, fields, data, responseSize, cmdBuf, cmdSize, resSize);
}

}  // namespace

extern "C" {

CYBTLDR_API BootloadResult CyBtldr_CreateEnterBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                            uint32_t *resSize) {
  return BuildBare(Command::EnterBootLoader, bl::kEnterBootLoaderResponseSize, cmdBuf, cmdSize,
                   resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateExitBootLoaderCmd(uint8_t data, uint8_t *cmdBuf,
                                                           uint32_t *cmdSize, uint32_t *resSize) {
  // No response is read, but callers still get the frame size of one.
  return BuildWithByte(Command::ExitBootLoader, data, bl::kEmptyResponseSize, cmdBuf, cmdSize,
                       resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateProgramRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                       const uint8_t *buf, uint16_t size,
                                                       uint8_t *cmdBuf, uint32_t *cmdSize,
                                                       uint32_t *resSize) {
  return BuildRowAddress(Command::ProgramRow, arrayId, rowNum, {buf, size},
                         bl::kEmptyResponseSize, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateEraseRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize) {
  return BuildRowAddress(Command::EraseRow, arrayId, rowNum, {}, bl::kEmptyResponseSize, cmdBuf,
                         cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateVerifyRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                      uint8_t *cmdBuf, uint32_t *cmdSize,
                                                      uint32_t *resSize) {
  return BuildRowAddress(Command::VerifyRow, arrayId, rowNum, {}, bl::kOneByteResponseSize,
                         cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateVerifyChecksumCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize) {
  return BuildBare(Command::VerifyChecksum, bl::kOneByteResponseSize, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateGetFlashSizeCmd(uint8_t arrayId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return BuildWithByte(Command::GetFlashSize, arrayId, bl::kGetFlashSizeResponseSize, cmdBuf,
                       cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSendDataCmd(const uint8_t *buf, uint16_t size,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize) {
  return Build(Command::SendData, {}, {buf, size}, bl::kEmptyResponseSize, cmdBuf, cmdSize,
               resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSyncBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize) {
  return BuildBare(Command::SyncBootLoader, bl::kEmptyResponseSize, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateGetAppStatusCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return BuildWithByte(Command::GetAppStatus, appId, bl::kGetAppStatusResponseSize, cmdBuf,
                       cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSetActiveAppCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return BuildWithByte(Command::SetActiveApp, appId, bl::kEmptyResponseSize, cmdBuf, cmdSize,
                       resSize);
}

}  // extern "C"
