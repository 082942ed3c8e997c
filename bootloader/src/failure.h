#pragma once
// Filling the caller's CyBtldr_Failure record.

#include <tarnwick/cybtldr.h>

#include <cstdint>

namespace tarnwick::bootloader {

// The record to write, or null when the caller gave none (or one too short
// for this version's members).
CyBtldr_Failure *UsableFailure(CyBtldr_Failure *failure);

// Everything cleared: no failure, no line, no row.
void ClearFailure(CyBtldr_Failure *failure);

// result and where, with text (printf-style) as the record's one line. Line,
// row and rows done stay as the caller set them.
void SetFailure(CyBtldr_Failure *failure, BootloadResult result, CyBtldr_Where where,
                const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Where a failed operation on the device failed: the link when a callback
// failed, else the device's answer.
CyBtldr_Where WhereOperationFailed(BootloadResult result);

}  // namespace tarnwick::bootloader
