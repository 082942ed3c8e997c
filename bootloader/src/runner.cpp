#include "runner.h"

#include "application_number.h"
#include "bootload_session.h"

namespace tarnwick::bootloader {

namespace {

constexpr uint32_t kLineBufferSize = LineReader::kLineBufferSize;
constexpr uint32_t kFirstVersionWithChecksumCheck = 0x010214;
// Bootloaders without application status answer it with status 5.
constexpr BootloadResult kNoApplicationStatus = DeviceStatusFlag + 5;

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
BootloadResult Stop(BootloadSession &session, BootloadResult result, bool sendEnd) {
  if (sendEnd) session.End();
  session.dataFile().Close();
  return result;
}

// A link that failed is not asked to carry Exit Bootloader.
BootloadResult StopSparingEnd(BootloadSession &session, BootloadResult result) {
  return Stop(session, result, !IsCommunicationFailure(result));
}

BootloadResult CheckApplicationNotActive(BootloadSession &session, BootloadAction action,
                                         uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = session.GetApplicationStatus(appNumber, &isValid, &isActive);
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  // Overwriting the running application would brick the device.
  if (action != BootloadAction::Verify && isActive != 0) return ApplicationActive;
  return Success;
}

// The device reports the two's complement of the data sum; the file's row
// checksum also covers the address and length bytes, so add them back.
uint8_t ExpectedRowChecksum(const Row &row) {
  return static_cast<uint8_t>(row.checksum + row.arrayId + (row.rowNum & 0xFF) + (row.rowNum >> 8) +
                              (row.size & 0xFF) + (row.size >> 8));
}

BootloadResult ApplyToRow(BootloadSession &session, BootloadAction action, const Row &row) {
  switch (action) {
    case BootloadAction::Program:
      if (BootloadResult result = session.ProgramRow(row.arrayId, row.rowNum, row.data, row.size)) {
        return result;
      }
      return session.VerifyRow(row.arrayId, row.rowNum, ExpectedRowChecksum(row));
    case BootloadAction::Erase:
      return session.EraseRow(row.arrayId, row.rowNum);
    case BootloadAction::Verify:
      return session.VerifyRow(row.arrayId, row.rowNum, ExpectedRowChecksum(row));
  }
  return DataError;
}

// Success once the file has no more lines.
BootloadResult HandleRows(BootloadSession &session, BootloadAction action,
                          RowProgressCallback update, char *line) {
  Row row;
  for (;;) {
    if (session.abortRequested()) return Aborted;
    uint32_t lineSize = 0;
    const BootloadResult read = session.dataFile().ReadLine(&lineSize, line);
    if (read == EndOfFile) return Success;
    if (read != Success) return read;
    if (BootloadResult result = CyBtldr_ParseRowData(lineSize, line, &row.arrayId, &row.rowNum,
                                                     row.data, &row.size, &row.checksum)) {
      return result;
    }
    if (BootloadResult result = ApplyToRow(session, action, row)) return result;
    if (update != nullptr) update(row.arrayId, row.rowNum);
  }
}

BootloadResult MakeApplicationActive(BootloadSession &session, uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = session.GetApplicationStatus(appNumber, &isValid, &isActive);
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  if (isValid != 0) return ChecksumMismatch;
  return session.SetApplicationStatus(appNumber);
}

BootloadResult FinishingCheck(BootloadSession &session, BootloadAction action, uint8_t appNumber,
                              uint32_t blVersion) {
  if (action == BootloadAction::Erase) return Success;
  if (action == BootloadAction::Program && appNumber != kNoApplication) {
    return MakeApplicationActive(session, appNumber);
  }
  if (blVersion < kFirstVersionWithChecksumCheck) return Success;
  return session.VerifyApplication();
}

}  // namespace

BootloadResult RunBootloadAction(BootloadSession &session, BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update) {
  session.ClearAbortRequest();
  LineReader &file = session.dataFile();
  if (path == nullptr || file.Open(path) != Success) return FileError;

  char line[kLineBufferSize];
  uint32_t lineSize = 0;
  uint32_t siliconId = 0;
  uint8_t siliconRev = 0;
  uint8_t checksumType = 0;
  BootloadResult header = file.ReadLine(&lineSize, line);
  if (header == Success) {
    header = CyBtldr_ParseHeader(lineSize, line, &siliconId, &siliconRev, &checksumType);
  }
  if (header != Success) return Stop(session, header, false);

  session.setChecksumType(checksumType);
  uint32_t blVersion = 0;
  const BootloadResult started = session.Start(comm, siliconId, siliconRev, &blVersion);
  if (started != Success) return StopSparingEnd(session, started);

  const uint8_t appNumber = ApplicationNumberFromPath(path);
  if (appNumber != kNoApplication) {
    if (BootloadResult result = CheckApplicationNotActive(session, action, appNumber)) {
      return StopSparingEnd(session, result);
    }
  }
  if (BootloadResult result = HandleRows(session, action, update, line)) {
    return Stop(session, result, true);
  }
  return Stop(session, FinishingCheck(session, action, appNumber, blVersion), true);
}

}  // namespace tarnwick::bootloader
