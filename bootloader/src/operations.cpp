#include <tarnwick/cybtldr.h>

#include "exchange.h"
#include "row_range.h"
#include "transport_check.h"

namespace {

namespace bl = tarnwick::bootloader;

constexpr uint32_t kSupportedBootloaderMajor = 0x01;
// A row fits one Program Row packet (n + 10 bytes) only while that stays below
// maxPacketLength; otherwise its leading bytes go in Send Data packets of
// maxPacketLength - 11 data bytes (maxPacketLength - 4 bytes each).
constexpr uint32_t kSplitMargin = bl::kFrameOverhead + 4;

BootloadResult RequireTransport() {
  const BootloaderTransport *transport = nullptr;
  return bl::UsableTransport(&transport);
}

BootloadResult EnterBootloader(uint32_t expSiId, uint8_t expSiRev, uint32_t *blVersion) {
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint32_t version = 0;
  if (BootloadResult result =
          bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateEnterBootLoaderCmd),
                              CyBtldr_ParseEnterBootLoaderCmdResult, &siliconId, &siliconRev,
                              &version)) {
    return result;
  }
  if (blVersion != nullptr) *blVersion = version;
  if (siliconId != expSiId || siliconRev != expSiRev) return DeviceMismatch;
  if (((version >> 16) & 0xFF) != kSupportedBootloaderMajor) return VersionMismatch;
  return Success;
}

BootloadResult SendData(const uint8_t *data, uint16_t size) {
  return bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateSendDataCmd, data, size),
                             CyBtldr_ParseSendDataCmdResult);
}

BootloadResult SendProgramRow(uint8_t arrayId, uint16_t rowNum, const uint8_t *data,
                              uint16_t size) {
  return bl::ExchangeChecked(
      bl::BuildCommand(CyBtldr_CreateProgramRowCmd, arrayId, rowNum, data, size),
      CyBtldr_ParseProgramRowCmdResult);
}

}  // namespace

extern "C" {

CYBTLDR_API BootloadResult CyBtldr_StartBootloadOperation(const BootloaderTransport *comm,
                                                          uint32_t expSiId, uint8_t expSiRev,
                                                          uint32_t *blVersion) {
  bl::ClearRowRanges();
  if (BootloadResult invalid = bl::ValidateTransport(comm)) {
    bl::SetCurrentTransport(nullptr);
    return invalid;
  }
  // Current from here on, even if opening fails: the caller decides on End.
  bl::SetCurrentTransport(comm);
  if (int32_t opened = comm->open()) return bl::CommunicationError(opened);
  return EnterBootloader(expSiId, expSiRev, blVersion);
}

CYBTLDR_API BootloadResult CyBtldr_GetApplicationStatus(uint8_t appId, uint8_t *isValid,
                                                        uint8_t *isActive) {
  uint8_t valid = 0;
  uint8_t active = 0;
  if (BootloadResult result =
          bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateGetAppStatusCmd, appId),
                              CyBtldr_ParseGetAppStatusCmdResult, &valid, &active)) {
    return result;
  }
  if (isValid != nullptr) *isValid = valid;
  if (isActive != nullptr) *isActive = active;
  return Success;
}

CYBTLDR_API BootloadResult CyBtldr_SetApplicationStatus(uint8_t appId) {
  return bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateSetActiveAppCmd, appId),
                             CyBtldr_ParseSetActiveAppCmdResult);
}

CYBTLDR_API BootloadResult CyBtldr_ProgramRow(uint8_t arrayId, uint16_t rowNum,
                                              const uint8_t *buf, uint16_t size) {
  const BootloaderTransport *transport = nullptr;
  if (BootloadResult result = bl::UsableTransport(&transport)) return result;
  if (buf == nullptr && size != 0) return DataError;
  if (BootloadResult result = bl::CheckRowRange(arrayId, rowNum)) return result;
  const uint32_t maxPacket = transport->maxPacketLength;
  const uint32_t chunk = maxPacket - kSplitMargin;
  uint32_t offset = 0;
  while (size - offset + kSplitMargin > maxPacket) {
    if (BootloadResult result = SendData(buf + offset, static_cast<uint16_t>(chunk))) {
      return result;
    }
    offset += chunk;
  }
  return SendProgramRow(arrayId, rowNum, buf == nullptr ? nullptr : buf + offset,
                        static_cast<uint16_t>(size - offset));
}

CYBTLDR_API BootloadResult CyBtldr_EraseRow(uint8_t arrayId, uint16_t rowNum) {
  if (BootloadResult result = RequireTransport()) return result;
  if (BootloadResult result = bl::CheckRowRange(arrayId, rowNum)) return result;
  return bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateEraseRowCmd, arrayId, rowNum),
                             CyBtldr_ParseEraseRowCmdResult);
}

CYBTLDR_API BootloadResult CyBtldr_VerifyRow(uint8_t arrayId, uint16_t rowNum, uint8_t checksum) {
  if (BootloadResult result = RequireTransport()) return result;
  if (BootloadResult result = bl::CheckRowRange(arrayId, rowNum)) return result;
  uint8_t deviceChecksum = 0;
  if (BootloadResult result =
          bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateVerifyRowCmd, arrayId, rowNum),
                              CyBtldr_ParseVerifyRowCmdResult, &deviceChecksum)) {
    return result;
  }
  return deviceChecksum == checksum ? Success : ChecksumMismatch;
}

CYBTLDR_API BootloadResult CyBtldr_VerifyApplication(void) {
  uint8_t valid = 0;
  if (BootloadResult result =
          bl::ExchangeChecked(bl::BuildCommand(CyBtldr_CreateVerifyChecksumCmd),
                              CyBtldr_ParseVerifyChecksumCmdResult, &valid)) {
    return result;
  }
  return valid != 0 ? Success : ChecksumMismatch;
}

CYBTLDR_API BootloadResult CyBtldr_EndBootloadOperation(void) {
  const BootloaderTransport *transport = nullptr;
  const BootloadResult usable = bl::UsableTransport(&transport);
  // Whatever happens below, the bootload is over.
  bl::SetCurrentTransport(nullptr);
  if (usable != Success) return usable;
  const bl::CommandPacket command = bl::BuildCommand(CyBtldr_CreateExitBootLoaderCmd, uint8_t{0});
  if (int32_t written = transport->write(command.bytes.data(), static_cast<int32_t>(command.size))) {
    return bl::CommunicationError(written);
  }
  if (int32_t closed = transport->close()) return bl::CommunicationError(closed);
  return Success;
}

}  // extern "C"
