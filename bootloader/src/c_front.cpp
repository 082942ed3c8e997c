// The CyBtldr_ functions that keep state between calls: each hands its
// arguments to the one process-wide session. The stateless ones (the
// response and line parsers, CyBtldr_ResultText) live with their code.
#include <tarnwick/cybtldr.h>

#include "bootload_session.h"
#include "builders.h"
#include "runner.h"

namespace tarnwick::bootloader {

namespace {

// Holds a T that is built before anything runs and never destroyed.
template <typename T>
union Forever {
  // constexpr lets constinit build the session at compile time. The constructor also makes value
  // the union's active member, so reading it is valid from the start.
  constexpr Forever() : value() {}
  // Empty on purpose: a union doesn't destroy its members, so T's destructor never runs. It has to
  // be written out, because the implicit one is deleted when T has a destructor that does real
  // work.
  ~Forever() {}
  T value;
};

// The one process-wide session, and the only global of the library: the C
// interface hands no handle to its caller, so every CyBtldr_ call has to
// find the same session by itself. constinit: ready before any code runs,
// so CyBtldr_Abort may come from any thread at any time. Never destroyed:
// a run still going on another thread at exit keeps its file and transport.
constinit Forever<BootloadSession> processSession;

}  // namespace

// Gives the same object on each call; the reference stays good even while the process exits.
BootloadSession &ProcessSession() { return processSession.value; }

}  // namespace tarnwick::bootloader

namespace {

namespace bl = tarnwick::bootloader;

// The functions below get their session here, so calls made one after another see the same
// transport, checksum type and data file.
bl::BootloadSession &Session() { return bl::ProcessSession(); }

// Read anew for each packet, so a builder called after the type has changed uses the new one. The
// type then travels by value, and a later change can't affect a packet already being built.
int32_t ChecksumType() { return Session().checksumType(); }

}  // namespace

extern "C" {

// Packet builders, under the process session's checksum type

CYBTLDR_API BootloadResult CyBtldr_CreateEnterBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                            uint32_t *resSize) {
  // This and the builders after it only fill cmdBuf; nothing is sent, and the session is read but
  // not changed.
  return bl::CreateEnterBootLoaderCmd(ChecksumType(), cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateExitBootLoaderCmd(uint8_t data, uint8_t *cmdBuf,
                                                           uint32_t *cmdSize, uint32_t *resSize) {
  // data goes into the packet as its single parameter byte, with no check of its value.
  return bl::CreateExitBootLoaderCmd(ChecksumType(), data, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateProgramRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                       const uint8_t *buf, uint16_t size,
                                                       uint8_t *cmdBuf, uint32_t *cmdSize,
                                                       uint32_t *resSize) {
  // cmdBuf needs room for size data bytes, the three address bytes and the packet's framing.
  return bl::CreateProgramRowCmd(ChecksumType(), arrayId, rowNum, buf, size, cmdBuf, cmdSize,
                                 resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateEraseRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize) {
  // The row isn't compared with the session's row ranges here, so a packet is built for whatever
  // address is given.
  return bl::CreateEraseRowCmd(ChecksumType(), arrayId, rowNum, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateVerifyRowCmd(uint8_t arrayId, uint16_t rowNum,
                                                      uint8_t *cmdBuf, uint32_t *cmdSize,
                                                      uint32_t *resSize) {
  return bl::CreateVerifyRowCmd(ChecksumType(), arrayId, rowNum, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateVerifyChecksumCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize) {
  return bl::CreateVerifyChecksumCmd(ChecksumType(), cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateGetFlashSizeCmd(uint8_t arrayId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return bl::CreateGetFlashSizeCmd(ChecksumType(), arrayId, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSendDataCmd(const uint8_t *buf, uint16_t size,
                                                     uint8_t *cmdBuf, uint32_t *cmdSize,
                                                     uint32_t *resSize) {
  return bl::CreateSendDataCmd(ChecksumType(), buf, size, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSyncBootLoaderCmd(uint8_t *cmdBuf, uint32_t *cmdSize,
                                                           uint32_t *resSize) {
  return bl::CreateSyncBootLoaderCmd(ChecksumType(), cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateGetAppStatusCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return bl::CreateGetAppStatusCmd(ChecksumType(), appId, cmdBuf, cmdSize, resSize);
}

CYBTLDR_API BootloadResult CyBtldr_CreateSetActiveAppCmd(uint8_t appId, uint8_t *cmdBuf,
                                                         uint32_t *cmdSize, uint32_t *resSize) {
  return bl::CreateSetActiveAppCmd(ChecksumType(), appId, cmdBuf, cmdSize, resSize);
}

// Bootload operations

CYBTLDR_API BootloadResult CyBtldr_StartBootloadOperation(const BootloaderTransport *comm,
                                                          uint32_t expSiId, uint8_t expSiRev,
                                                          uint32_t *blVersion) {
  // The type of comm picks the plain overload of Start. The operations below take no transport and
  // use the session's instead, so a bootload has to begin here.
  return Session().Start(comm, expSiId, expSiRev, blVersion);
}

CYBTLDR_API BootloadResult CyBtldr_GetApplicationStatus(uint8_t appId, uint8_t *isValid,
                                                        uint8_t *isActive) {
  // The answers come back through isValid and isActive; the return value only tells whether the
  // operation worked.
  return Session().GetApplicationStatus(appId, isValid, isActive);
}

CYBTLDR_API BootloadResult CyBtldr_SetApplicationStatus(uint8_t appId) {
  return Session().SetApplicationStatus(appId);
}

CYBTLDR_API BootloadResult CyBtldr_ProgramRow(uint8_t arrayId, uint16_t rowNum, const uint8_t *buf,
                                              uint16_t size) {
  // Unlike CyBtldr_CreateProgramRowCmd, this works over the session's transport and has its row
  // ranges at hand.
  return Session().ProgramRow(arrayId, rowNum, buf, size);
}

CYBTLDR_API BootloadResult CyBtldr_EraseRow(uint8_t arrayId, uint16_t rowNum) {
  return Session().EraseRow(arrayId, rowNum);
}

CYBTLDR_API BootloadResult CyBtldr_VerifyRow(uint8_t arrayId, uint16_t rowNum, uint8_t checksum) {
  // checksum is the caller's expected value for the row, one byte wide, whichever packet checksum
  // type is in force.
  return Session().VerifyRow(arrayId, rowNum, checksum);
}

CYBTLDR_API BootloadResult CyBtldr_VerifyApplication(void) { return Session().VerifyApplication(); }

CYBTLDR_API BootloadResult CyBtldr_EndBootloadOperation(void) { return Session().End(); }

// Action runner

CYBTLDR_API BootloadResult CyBtldr_Program(const char *file, const BootloaderTransport *comm,
                                           RowProgressCallback update) {
  // The three runners differ only in the action they pass. They share the process session, so only
  // one of them may be going at a time, and CyBtldr_Abort reaches whichever it is.
  return bl::RunBootloadAction(Session(), bl::BootloadAction::Program, file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Erase(const char *file, const BootloaderTransport *comm,
                                         RowProgressCallback update) {
  return bl::RunBootloadAction(Session(), bl::BootloadAction::Erase, file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Verify(const char *file, const BootloaderTransport *comm,
                                          RowProgressCallback update) {
  return bl::RunBootloadAction(Session(), bl::BootloadAction::Verify, file, comm, update);
}

CYBTLDR_API BootloadResult CyBtldr_Abort(void) {
  // Only sets a flag and returns at once, so Success doesn't mean that the run has stopped; the
  // run notices before its next row. A request made while nothing runs is lost, because the next
  // run clears it when it starts.
  Session().RequestAbort();
  return Success;
}

// Firmware file reader

CYBTLDR_API BootloadResult CyBtldr_OpenDataFile(const char *file) {
  // Opens the same reader that a run on the process session uses, so reading a file by hand must
  // not be mixed with CyBtldr_Program, CyBtldr_Erase or CyBtldr_Verify.
  return Session().dataFile().Open(file);
}

CYBTLDR_API BootloadResult CyBtldr_ReadLine(uint32_t *size, char *buffer) {
  // The place in the file is kept in the session's reader, so this continues after the line read
  // before and must stay on the bootload's thread.
  return Session().dataFile().ReadLine(size, buffer);
}

CYBTLDR_API BootloadResult CyBtldr_CloseDataFile(void) { return Session().dataFile().Close(); }

}  // extern "C"
