// The CyBtldr_ functions that take a context, and the image check.
#include <tarnwick/cybtldr.h>

#include <memory>
#include <new>

#include "bootload_session.h"
#include "failure.h"
#include "image_check.h"
#include "runner.h"

// What the opaque handle points to. The session is held by value, so contexts share no transport,
// abort flag or data file with one another or with the process session.
struct CyBtldr_Context {
  tarnwick::bootloader::BootloadSession session;
};

namespace {

namespace bl = tarnwick::bootloader;

// A null context means the process session, so such calls act on the same state as the functions
// without a context.
bl::BootloadSession &SessionOf(CyBtldr_Context *context) {
  return context != nullptr ? context->session : bl::ProcessSession();
}

bool IsAction(CyBtldr_Action action) {
  return action == CyBtldr_ActionProgram || action == CyBtldr_ActionErase ||
         action == CyBtldr_ActionVerify;
}

// The "from name" value is tested on its own; otherwise 0 up to and including the "none" value is
// accepted.
bool IsApplication(int32_t application) {
  return application == CYBTLDR_APPLICATION_FROM_NAME ||
         (application >= 0 && application <= CYBTLDR_APPLICATION_NONE);
}

}  // namespace

extern "C" {

// Gives null when memory runs out, as an exception must not cross into C callers.
CYBTLDR_API CyBtldr_Context *CyBtldr_CreateContext(void) {
  return new (std::nothrow) CyBtldr_Context;
}

// Null is allowed and does nothing. No run may still be using the context, since its session goes
// with it.
CYBTLDR_API void CyBtldr_DestroyContext(CyBtldr_Context *context) { delete context; }

CYBTLDR_API BootloadResult CyBtldr_RunAction(CyBtldr_Context *context, CyBtldr_Action action,
                                             const CyBtldr_Firmware *firmware, int32_t application,
                                             const CyBtldr_Transport *transport,
                                             CyBtldr_ProgressCallback progress,
                                             void *progressContext, CyBtldr_Failure *failure) {
  if (!IsAction(action) || !IsApplication(application)) {
    // Cleared first, so that nothing from an earlier call stays beside the new error.
    bl::ClearFailure(failure);
    bl::SetFailure(failure, DataError, CyBtldr_WhereNone,
                   "the action or the application number is out of range");
    return DataError;
  }
  bl::RunRequest request;
  // The cast relies on both enums using the same values; IsAction has already turned away other
  // numbers.
  request.action = static_cast<bl::BootloadAction>(action);
  request.firmware = firmware;
  request.application = application;
  request.transport = bl::TransportRef(transport);
  request.progress.withContext = progress;
  request.progress.context = progressContext;
  request.failure = failure;
  return bl::RunBootload(SessionOf(context), request);
}

CYBTLDR_API BootloadResult CyBtldr_AbortContext(CyBtldr_Context *context) {
  // Held rather than requested, so an abort that arrives just before the run starts still stops
  // it.
  SessionOf(context).HoldAbort();
  return Success;
}

CYBTLDR_API BootloadResult CyBtldr_CheckImage(const CyBtldr_Firmware *firmware,
                                              CyBtldr_ImageInfo *info, CyBtldr_RowCallback row,
                                              void *rowContext, CyBtldr_Failure *failure) {
  // Its read buffer is too large for a thread's stack.
  const auto reader = std::unique_ptr<bl::LineReader>(new (std::nothrow) bl::LineReader);
  if (reader == nullptr) {
    bl::ClearFailure(failure);
    bl::SetFailure(failure, FileError, CyBtldr_WhereFile, "out of memory");
    return FileError;
  }
  // Success is zero, so only an error returns here; the unique_ptr frees the reader on either
  // path.
  if (BootloadResult opened = bl::OpenImage(*reader, firmware, failure)) return opened;
  return bl::CheckImage(*reader, info, row, rowContext, failure);
}

}  // extern "C"
