#pragma once

#include <tarnwick/cybtldr.h>

#include <cstddef>
#include <cstdint>

#include "transport_check.h"

namespace tarnwick::bootloader {

class BootloadSession;

enum class BootloadAction { Program = 0, Erase = 1, Verify = 2 };

// Told after each row: the original callback, or one with the caller's context.
struct RowProgress {
  RowProgressCallback plain = nullptr;
  CyBtldr_ProgressCallback withContext = nullptr;
  void *context = nullptr;

  void operator()(uint8_t arrayId, uint16_t rowNum) const {
    if (plain != nullptr) plain(arrayId, rowNum);
    if (withContext != nullptr) withContext(context, arrayId, rowNum);
  }
};

struct RunRequest {
  BootloadAction action = BootloadAction::Program;
  const CyBtldr_Firmware *firmware = nullptr;
  // 0..254, CYBTLDR_APPLICATION_NONE or CYBTLDR_APPLICATION_FROM_NAME.
  int32_t application = CYBTLDR_APPLICATION_FROM_NAME;
  TransportRef transport;
  RowProgress progress;
  CyBtldr_Failure *failure = nullptr;  // may be null
};

// Applies a whole .cyacd image to the device in one bootload on session,
// through its data file, operations and abort requests; see CyBtldr_RunAction.
// The image is closed before return on every path, and an abort held for the
// session is released.
BootloadResult RunBootload(BootloadSession &session, const RunRequest &request);

// CyBtldr_Program, CyBtldr_Erase and CyBtldr_Verify.
BootloadResult RunBootloadAction(BootloadSession &session, BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update);

}  // namespace tarnwick::bootloader
