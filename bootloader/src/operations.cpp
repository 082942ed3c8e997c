// The bootload operations of a session; the CyBtldr_ functions hand them
// ProcessSession().
#include "bootload_session.h"
#include "builders.h"
#include "transport_check.h"

namespace tarnwick::bootloader {

namespace {

// Compared with bits 16 to 23 of the version the device reports; the lower 16 bits do not matter.
constexpr uint32_t kSupportedBootloaderMajor = 0x01;
// A row fits one Program Row packet (n + 10 bytes) only while that stays below
// maxPacketLength; otherwise its leading bytes go in Send Data packets of
// maxPacketLength - 11 data bytes (maxPacketLength - 4 bytes each).
constexpr uint32_t kSplitMargin = kFrameOverhead + 4;

// Judges the answer in a fixed order: a failed exchange, then a silicon ID or revision other than
// expected, then the major version. A device wrong in both respects gives DeviceMismatch.
BootloadResult EnterBootloader(const Link &link, uint32_t expSiId, uint8_t expSiRev,
                               uint32_t *blVersion) {
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint32_t version = 0;
  if (BootloadResult result = ExchangeChecked(
          link.transport, BuildCommand(CreateEnterBootLoaderCmd, link.checksumType),
          CyBtldr_ParseEnterBootLoaderCmdResult, &siliconId, &siliconRev, &version)) {
    return result;
  }
  // Handed out before the checks, so the caller learns the version even when one of them fails.
  if (blVersion != nullptr) *blVersion = version;
  if (siliconId != expSiId || siliconRev != expSiRev) return DeviceMismatch;
  // Version 0x010203 has 0x01 in these bits and passes; 0x020103 gives VersionMismatch.
  if (((version >> 16) & 0xFF) != kSupportedBootloaderMajor) return VersionMismatch;
  return Success;
}

BootloadResult SendData(const Link &link, const uint8_t *data, uint16_t size) {
  return ExchangeChecked(link.transport,
                         BuildCommand(CreateSendDataCmd, link.checksumType, data, size),
                         CyBtldr_ParseSendDataCmdResult);
}

// Sends the row's address with its last bytes, or with all of them when the row fits one packet.
BootloadResult SendProgramRow(const Link &link, uint8_t arrayId, uint16_t rowNum,
                              const uint8_t *data, uint16_t size) {
  return ExchangeChecked(
      link.transport,
      BuildCommand(CreateProgramRowCmd, link.checksumType, arrayId, rowNum, data, size),
      CyBtldr_ParseProgramRowCmdResult);
}

}  // namespace

BootloadResult BootloadSession::Start(const BootloaderTransport *comm, uint32_t expSiId,
                                      uint8_t expSiRev, uint32_t *blVersion) {
  return StartWith(TransportRef(comm), expSiId, expSiRev, blVersion);
}

BootloadResult BootloadSession::Start(const CyBtldr_Transport *comm, uint32_t expSiId,
                                      uint8_t expSiRev, uint32_t *blVersion) {
  return StartWith(TransportRef(comm), expSiId, expSiRev, blVersion);
}

BootloadResult BootloadSession::StartWith(TransportRef comm, uint32_t expSiId, uint8_t expSiRev,
                                          uint32_t *blVersion) {
  // Ranges kept from an earlier session need not fit the device of this one, so they are dropped
  // before anything can fail.
  rowRanges_.Clear();
  if (BootloadResult invalid = comm.Validate()) {
    // Leaves no transport from an earlier session current after a refused start.
    SetTransport({});
    return invalid;
  }
  // Current from here on, even if opening fails: the caller decides on End.
  SetTransport(comm);
  if (int32_t opened = comm.Open()) return CommunicationError(opened);
  return EnterBootloader({comm, checksumType()}, expSiId, expSiRev, blVersion);
}

BootloadResult BootloadSession::GetApplicationStatus(uint8_t appId, uint8_t *isValid,
                                                     uint8_t *isActive) {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  // The parser writes into locals, so the caller's values change only on Success and either
  // pointer may be null.
  uint8_t valid = 0;
  uint8_t active = 0;
  if (BootloadResult result = ExchangeChecked(
          link.transport, BuildCommand(CreateGetAppStatusCmd, link.checksumType, appId),
          CyBtldr_ParseGetAppStatusCmdResult, &valid, &active)) {
    return result;
  }
  if (isValid != nullptr) *isValid = valid;
  if (isActive != nullptr) *isActive = active;
  return Success;
}

BootloadResult BootloadSession::SetApplicationStatus(uint8_t appId) {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  return ExchangeChecked(link.transport,
                         BuildCommand(CreateSetActiveAppCmd, link.checksumType, appId),
                         CyBtldr_ParseSetActiveAppCmdResult);
}

BootloadResult BootloadSession::ProgramRow(uint8_t arrayId, uint16_t rowNum, const uint8_t *buf,
                                           uint16_t size) {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  if (buf == nullptr && size != 0) return DataError;
  // Done before the first Send Data packet, so a row that fails the check has none of its data
  // sent.
  if (BootloadResult result = CheckRowRange(rowRanges_, link, arrayId, rowNum)) return result;
  const uint32_t maxPacket = link.transport.MaxPacketLength();
  const uint32_t chunk = maxPacket - kSplitMargin;
  uint32_t offset = 0;
  // With a maxPacket of 64, chunk is 53. A 128-byte row sends 53 bytes twice and leaves 22 for
  // Program Row, as 22 + 11 is not above 64; a 53-byte row needs no Send Data at all. maxPacket
  // has to exceed kSplitMargin, or chunk would not be a positive step. A failed packet ends the
  // row before Program Row is sent.
  while (size - offset + kSplitMargin > maxPacket) {
    if (BootloadResult result = SendData(link, buf + offset, static_cast<uint16_t>(chunk))) {
      return result;
    }
    offset += chunk;
  }
  // A null buf gets this far only with size 0, and the packet then carries no data.
  return SendProgramRow(link, arrayId, rowNum, buf == nullptr ? nullptr : buf + offset,
                        static_cast<uint16_t>(size - offset));
}

BootloadResult BootloadSession::EraseRow(uint8_t arrayId, uint16_t rowNum) {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  if (BootloadResult result = CheckRowRange(rowRanges_, link, arrayId, rowNum)) return result;
  return ExchangeChecked(link.transport,
                         BuildCommand(CreateEraseRowCmd, link.checksumType, arrayId, rowNum),
                         CyBtldr_ParseEraseRowCmdResult);
}

BootloadResult BootloadSession::VerifyRow(uint8_t arrayId, uint16_t rowNum, uint8_t checksum) {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  if (BootloadResult result = CheckRowRange(rowRanges_, link, arrayId, rowNum)) return result;
  uint8_t deviceChecksum = 0;
  if (BootloadResult result = ExchangeChecked(
          link.transport, BuildCommand(CreateVerifyRowCmd, link.checksumType, arrayId, rowNum),
          CyBtldr_ParseVerifyRowCmdResult, &deviceChecksum)) {
    return result;
  }
  // ChecksumMismatch here means that the exchange worked but the device's checksum for the row
  // differs from the caller's.
  return deviceChecksum == checksum ? Success : ChecksumMismatch;
}

BootloadResult BootloadSession::VerifyApplication() {
  Link link;
  if (BootloadResult result = UsableLink(&link)) return result;
  uint8_t valid = 0;
  if (BootloadResult result =
          ExchangeChecked(link.transport, BuildCommand(CreateVerifyChecksumCmd, link.checksumType),
                          CyBtldr_ParseVerifyChecksumCmdResult, &valid)) {
    return result;
  }
  // The device answers with a flag, not a checksum to compare; zero means that the application did
  // not verify.
  return valid != 0 ? Success : ChecksumMismatch;
}

BootloadResult BootloadSession::End() {
  Link link;
  // Fetched before the transport is dropped, because the exit command and Close below still go
  // through this link.
  const BootloadResult usable = UsableLink(&link);
  // Whatever happens below, the bootload is over.
  SetTransport({});
  if (usable != Success) return usable;
  // Unlike the other commands, this one is only written: no response is read, so Success does not
  // mean that the device confirmed the exit.
  const CommandPacket command =
      BuildCommand(CreateExitBootLoaderCmd, link.checksumType, uint8_t{0});
  if (int32_t written =
          link.transport.Write(command.bytes.data(), static_cast<int32_t>(command.size))) {
    return CommunicationError(written);
  }
  if (int32_t closed = link.transport.Close()) return CommunicationError(closed);
  return Success;
}

}  // namespace tarnwick::bootloader
