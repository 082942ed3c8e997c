#pragma once

#include <tarnwick/cybtldr.h>

namespace tarnwick::bootloader {

enum class BootloadAction { Program = 0, Erase = 1, Verify = 2 };

// Applies a whole .cyacd file to the device in one bootload; see
// CyBtldr_Program. The file is closed before return on every path.
BootloadResult RunBootloadAction(BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update);

}  // namespace tarnwick::bootloader
