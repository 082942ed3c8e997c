#include "runner.h"

#include <atomic>

#include "application_number.h"
#include "packet_checksum_type.h"

namespace tarnwick::bootloader {

namespace {

constexpr uint32_t kLineBufferSize = 768;
constexpr uint32_t kFirstVersionWithChecksumCheck = 0x010214;
// Bootloaders without application status answer it with status 5.
constexpr BootloadResult kNoApplicationStatus = DeviceStatusFlag + 5;

std::atomic<bool> abortRequested{false};

struct Row {
  uint8_t arrayId = 0;
  uint16_t rowNum = 0;
  uint16_t size = 0;
  uint8_t checksum = 0;
  uint8_t data[kLineBufferSize];
};

bool IsCommunicationFailure(BootloadResult result) {
  return (result & CommunicationErrorFlag) != 0;
}

// Ends the bootload unless told not to, closes the file, and returns result.
BootloadResult Stop(BootloadResult result, bool sendEnd) {
  if (sendEnd) CyBtldr_EndBootloadOperation();
  CyBtldr_CloseDataFile();
  return result;
}

// A link that failed is not asked to carry Exit Bootloader.
BootloadResult StopSparingEnd(BootloadResult result) {
  return Stop(result, !IsCommunicationFailure(result));
}

BootloadResult CheckApplicationNotActive(BootloadAction action, uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = CyBtldr_GetApplicationStatus(appNumber, &isValid, &isActive);
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  // Overwriting the running application would brick the device.
  if (action != BootloadAction::Verify && isActive != 0) return ApplicationActive;
  return Success;
}

// The device reports the two's complement of the data sum; the file's row
// checksum also covers the address and length bytes, so add them back.
uint8_t ExpectedRowChecksum(const Row &row) {
  return static_cast<uint8_t>(row.checksum + row.arrayId + (row.rowNum & 0xFF) +
                              (row.rowNum >> 8) + (row.size & 0xFF) + (row.size >> 8));
}

BootloadResult ApplyToRow(BootloadAction action, const Row &row) {
  switch (action) {
    case BootloadAction::Program:
      if (BootloadResult result = CyBtldr_ProgramRow(row.arrayId, row.rowNum, row.data, row.size)) {
        return result;
      }
      return CyBtldr_VerifyRow(row.arrayId, row.rowNum, ExpectedRowChecksum(row));
    case BootloadAction::Erase:
      return CyBtldr_EraseRow(row.arrayId, row.rowNum);
    case BootloadAction::Verify:
      return CyBtldr_VerifyRow(row.arrayId, row.rowNum, ExpectedRowChecksum(row));
  }
  return DataError;
}

// Success once the file has no more lines.
BootloadResult HandleRows(BootloadAction action, RowProgressCallback update, char *line) {
  Row row;
  for (;;) {
    if (abortRequested.load(std::memory_order_relaxed)) return Aborted;
    uint32_t lineSize = 0;
    const BootloadResult read = CyBtldr_ReadLine(&lineSize, line);
    if (read == EndOfFile) return Success;
    if (read != Success) return read;
    if (BootloadResult result = CyBtldr_ParseRowData(lineSize, line, &row.arrayId, &row.rowNum,
                                                     row.data, &row.size, &row.checksum)) {
      return result;
    }
    if (BootloadResult result = ApplyToRow(action, row)) return result;
    if (update != nullptr) update(row.arrayId, row.rowNum);
  }
}

BootloadResult MakeApplicationActive(uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = CyBtldr_GetApplicationStatus(appNumber, &isValid, &isActive);
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  if (isValid != 0) return ChecksumMismatch;
  return CyBtldr_SetApplicationStatus(appNumber);
}

BootloadResult FinishingCheck(BootloadAction action, uint8_t appNumber, uint32_t blVersion) {
  if (action == BootloadAction::Erase) return Success;
  if (action == BootloadAction::Program && appNumber != kNoApplication) {
    return MakeApplicationActive(appNumber);
  }
  if (blVersion < kFirstVersionWithChecksumCheck) return Success;
  return CyBtldr_VerifyApplication();
}

}  // namespace

BootloadResult RunBootloadAction(BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update) {
  abortRequested.store(false, std::memory_order_relaxed);
  if (path == nullptr || CyBtldr_OpenDataFile(path) != Success) return FileError;

  char line[kLineBufferSize];
  uint32_t lineSize = 0;
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = 0;
  BootloadResult header = CyBtldr_ReadLine(&lineSize, line);
  if (header == Success) {
    header = CyBtldr_ParseHeader(lineSize, line, &siliconId, &siliconRev, &checksumType);
  }
  if (header != Success) return Stop(header, false);

  SetPacketChecksumType(checksumType);
  uint32_t blVersion = 0;
  const BootloadResult started =
      CyBtldr_StartBootloadOperation(comm, siliconId, siliconRev, &blVersion);
  if (started != Success) return StopSparingEnd(started);

  const uint8_t appNumber = ApplicationNumberFromPath(path);
  if (appNumber != kNoApplication) {
    if (BootloadResult result = CheckApplicationNotActive(action, appNumber)) {
      return StopSparingEnd(result);
    }
  }
  if (BootloadResult result = HandleRows(action, update, line)) return Stop(result, true);
  return Stop(FinishingCheck(action, appNumber, blVersion), true);
}

}  // namespace tarnwick::bootloader

extern "C" {

CYBTLDR_API BootloadResult CyBtldr_Program(const char *file, const BootloaderTransport *comm,
                                           RowProgressCallback update) {
  return tarnwick::bootloader::RunBootloadAction(tarnwick::bootloader::BootloadAction::Program,
                                                 file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Erase(const char *file, const BootloaderTransport *comm,
                                         RowProgressCallback update) {
  return tarnwick::bootloader::RunBootloadAction(tarnwick::bootloader::BootloadAction::Erase,
                                                 file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Verify(const char *file, const BootloaderTransport *comm,
                                          RowProgressCallback update) {
  return tarnwick::bootloader::RunBootloadAction(tarnwick::bootloader::BootloadAction::Verify,
                                                 file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Abort(void) {
  tarnwick::bootloader::abortRequested.store(true, std::memory_order_relaxed);
  return Success;
}

}  // extern "C"
