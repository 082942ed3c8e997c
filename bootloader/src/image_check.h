#pragma once
// The strict check of a whole .cyacd image, run before anything touches a
// device: the runner itself is lenient, and would find a bad line only after
// the rows before it were written.

#include <tarnwick/cybtldr.h>

#include "line_reader.h"

namespace tarnwick::bootloader {

// CyBtldr_CheckImage over reader, open at its first line; leaves it at the
// end of what it read, open.
BootloadResult CheckImage(LineReader &reader, CyBtldr_ImageInfo *info, CyBtldr_RowCallback row,
                          void *rowContext, CyBtldr_Failure *failure);

// Opens firmware's file or bytes in reader. FileError (with *failure) when
// the record is unusable or the file cannot be opened.
BootloadResult OpenImage(LineReader &reader, const CyBtldr_Firmware *firmware,
                         CyBtldr_Failure *failure);

}  // namespace tarnwick::bootloader
