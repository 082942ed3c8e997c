#pragma once

#include <tarnwick/cybtldr.h>

namespace tarnwick::bootloader {

class BootloadSession;

enum class BootloadAction { Program = 0, Erase = 1, Verify = 2 };

// Applies a whole .cyacd file to the device in one bootload on session,
// through its data file, operations and abort request; see CyBtldr_Program.
// The file is closed before return on every path.
BootloadResult RunBootloadAction(BootloadSession &session, BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update);

}  // namespace tarnwick::bootloader
