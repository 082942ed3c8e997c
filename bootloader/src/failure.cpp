/*
 * Fills the caller's optional failure record. ClearFailure and SetFailure first pass the pointer
 * through UsableFailure, so a null or too short record turns the call into a no-op.
 */
#include "failure.h"

#include <cstdarg>
#include <cstdio>

namespace tarnwick::bootloader {

CyBtldr_Failure *UsableFailure(CyBtldr_Failure *failure) {
  return failure != nullptr && failure->structSize >= sizeof(CyBtldr_Failure) ? failure : nullptr;
}

void ClearFailure(CyBtldr_Failure *failure) {
  if ((failure = UsableFailure(failure)) == nullptr) return;
  // The reset below overwrites structSize too, so the caller's value is saved and put back for the
  // size test of later calls.
  const uint32_t size = failure->structSize;
  *failure = CyBtldr_Failure{};
  failure->structSize = size;
  failure->arrayId = -1;
  failure->rowNum = -1;
}

void SetFailure(CyBtldr_Failure *failure, BootloadResult result, CyBtldr_Where where,
                const char *format, ...) {
  if ((failure = UsableFailure(failure)) == nullptr) return;
  failure->result = result;
  failure->where = where;
  va_list args;
  va_start(args, format);
  std::vsnprintf(failure->text, sizeof failure->text, format, args);
  va_end(args);
}

CyBtldr_Where WhereOperationFailed(BootloadResult result) {
  return (result & CommunicationErrorFlag) != 0 ? CyBtldr_WhereLink : CyBtldr_WhereDevice;
}

}  // namespace tarnwick::bootloader
