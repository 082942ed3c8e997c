/*
 * Carries one bootload over one image, from opening the file to closing it, with the session doing
 * the device exchanges. Run::Go reads the header, starts the device, checks the target
 * application, applies the rows one line at a time and makes a finishing check. Each exit of Go
 * passes through Stop, which ends the bootload where asked, closes the file, releases a held abort
 * and completes the failure record. The session also holds the open file, the checksum type and
 * the abort state that these steps share.
 */
#include "runner.h"

#include "application_number.h"
#include "bootload_session.h"
#include "failure.h"
#include "image_check.h"
#include "row_checksum.h"

namespace tarnwick::bootloader {

namespace {

constexpr uint32_t kLineBufferSize = LineReader::kLineBufferSize;
constexpr uint32_t kFirstVersionWithChecksumCheck = 0x010214;
// Bootloaders without application status answer it with status 5.
constexpr BootloadResult kNoApplicationStatus = DeviceStatusFlag + 5;

// What one row line parses into. HandleRows reuses one Row for the whole image, so size tells how
// much of data belongs to the current row; bytes past it may be left from an earlier one.
struct Row {
  uint8_t arrayId = 0;
  uint16_t rowNum = 0;
  uint16_t size = 0;
  uint8_t checksum = 0;
  uint8_t data[kLineBufferSize];
};

// Tested as a bit, because CommunicationError ORs the flag into whatever the callback returned.
bool IsCommunicationFailure(BootloadResult result) {
  return (result & CommunicationErrorFlag) != 0;
}

// Guards the running application against Program and Erase. Verify is let through, as it changes
// no flash. Go calls this before the first row, so a refusal comes while the flash is still as it
// was.
BootloadResult CheckApplicationNotActive(BootloadSession &session, BootloadAction action,
                                         uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = session.GetApplicationStatus(appNumber, &isValid, &isActive);
  // Such a bootloader cannot say which application runs, so the bootload goes on without this
  // check.
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  // Overwriting the running application would brick the device.
  if (action != BootloadAction::Verify && isActive != 0) return ApplicationActive;
  return Success;
}

BootloadResult ApplyToRow(BootloadSession &session, BootloadAction action, const Row &row) {
  // The device answers for the data alone, while the line's checksum also covers address and
  // length. For array 0, row 5 and data 1, 2, 3 the line carries 0xF2 and the device is expected
  // to answer 0xFA.
  const uint8_t expected = DeviceRowChecksum(row.checksum, row.arrayId, row.rowNum, row.size);
  switch (action) {
    case BootloadAction::Program:
      // Each row is verified right after it is programmed, so a bad one stops the run before the
      // next is sent.
      if (BootloadResult result = session.ProgramRow(row.arrayId, row.rowNum, row.data, row.size)) {
        return result;
      }
      return session.VerifyRow(row.arrayId, row.rowNum, expected);
    case BootloadAction::Erase:
      return session.EraseRow(row.arrayId, row.rowNum);
    case BootloadAction::Verify:
      return session.VerifyRow(row.arrayId, row.rowNum, expected);
  }
  // Reached only with a value outside the enumerators, such as one cast from an integer.
  return DataError;
}

BootloadResult MakeApplicationActive(BootloadSession &session, uint8_t appNumber) {
  uint8_t isValid = 0;
  uint8_t isActive = 0;
  const BootloadResult result = session.GetApplicationStatus(appNumber, &isValid, &isActive);
  // Without application status there is nothing to switch, so this counts as done.
  if (result == kNoApplicationStatus) return Success;
  if (result != Success) return result;
  if (isValid != 0) return ChecksumMismatch;
  return session.SetApplicationStatus(appNumber);
}

// A missing marker has a problem code of its own; other parse failures share CyBtldr_ImageBadRow.
CyBtldr_ImageProblem ProblemOfRowLine(BootloadResult result) {
  return result == MissingRowMarker ? CyBtldr_ImageNoRowMarker : CyBtldr_ImageBadRow;
}

// One run: the steps of a bootload over one image, and the failure record.
class Run {
 public:
  // Session and request are kept by reference, so both must outlive the Run.
  Run(BootloadSession &session, const RunRequest &request)
      : session_(session), request_(request), failure_(UsableFailure(request.failure)) {}

  // The header has to be read before the device is started, since it supplies the silicon ID,
  // revision and checksum type. Until StartBootload the exits pass false to Stop: no bootload is
  // open that End could close.
  BootloadResult Go() {
    session_.ClearAbortRequest();
    ClearFailure(failure_);
    LineReader &file = session_.dataFile();
    if (OpenImage(file, request_.firmware, failure_) != Success) return Stop(FileError, false);
    if (BootloadResult result = StrictCheck(file)) return Stop(result, false);

    char line[kLineBufferSize];
    uint32_t lineSize = 0;
    uint32_t siliconId = 0;
    uint8_t siliconRev = 0;
    uint8_t checksumType = 0;
    BootloadResult header = NextLine(line, &lineSize);
    if (header == Success) {
      header = CyBtldr_ParseHeader(lineSize, line, &siliconId, &siliconRev, &checksumType);
    }
    if (header != Success) {
      FileFailure(header, CyBtldr_ImageBadHeader, "the header line cannot be used");
      return Stop(header, false);
    }

    // An abort asked before the run began spares the device the bootload.
    if (session_.abortHeld()) return Stop(Aborted, false);
    // Has to precede StartBootload, because command packets are checksummed under the session's
    // type.
    session_.setChecksumType(checksumType);
    uint32_t blVersion = 0;
    const BootloadResult started = StartBootload(siliconId, siliconRev, &blVersion);
    if (started != Success) return StopSparingEnd(OperationFailure(started, "entering"));

    const uint8_t appNumber = ApplicationNumber();
    if (appNumber != kNoApplication) {
      if (BootloadResult result = CheckApplicationNotActive(session_, request_.action, appNumber)) {
        return StopSparingEnd(OperationFailure(result, "checking the application"));
      }
    }
    // HandleRows has already recorded its failure with line and row, which a call to
    // OperationFailure here would replace with a vaguer text.
    if (BootloadResult result = HandleRows(line)) return Stop(result, true);
    const BootloadResult finished = FinishingCheck(appNumber, blVersion);
    return Stop(finished == Success ? Success : OperationFailure(finished, "finishing"), true);
  }

 private:
  // Hands Start whichever record the request holds; with neither set, it gets a null
  // CyBtldr_Transport.
  BootloadResult StartBootload(uint32_t siliconId, uint8_t siliconRev, uint32_t *blVersion) {
    if (const BootloaderTransport *plain = request_.transport.plain()) {
      return session_.Start(plain, siliconId, siliconRev, blVersion);
    }
    return session_.Start(request_.transport.withContext(), siliconId, siliconRev, blVersion);
  }

  // With a strict request, the whole image is checked before the device is
  // touched, then read again from its start.
  BootloadResult StrictCheck(LineReader &file) {
    // Relies on OpenImage having turned down a null firmware.
    if ((request_.firmware->flags & CYBTLDR_FIRMWARE_STRICT) == 0) return Success;
    if (BootloadResult result = CheckImage(file, nullptr, nullptr, nullptr, failure_)) {
      return result;
    }
    // CheckImage has used up the lines, and Go still has to read the header from the top.
    if (file.Rewind() != Success) {
      FileFailure(FileError, CyBtldr_ImageUnreadable,
                  "the file cannot be read a second time (a pipe?)");
      return FileError;
    }
    return Success;
  }

  // An explicit number wins; the path is consulted only for CYBTLDR_APPLICATION_FROM_NAME, and an
  // image without a path then counts as having no application number.
  uint8_t ApplicationNumber() const {
    const int32_t application = request_.application;
    if (application != CYBTLDR_APPLICATION_FROM_NAME) return static_cast<uint8_t>(application);
    const char *path = request_.firmware->path;
    return path != nullptr ? ApplicationNumberFromPath(path) : kNoApplication;
  }

  BootloadResult NextLine(char *line, uint32_t *size) {
    const BootloadResult read = session_.dataFile().ReadLine(size, line);
    if (read == Success) ++lineNumber_;
    return read;
  }

  // Success once the file has no more lines.
  BootloadResult HandleRows(char *line) {
    Row row;
    for (;;) {
      // Checked before every read, also the one that would find the end of the file, so an abort
      // asked during the last row still gives Aborted and skips the finishing check.
      if (session_.abortRequested()) return Aborted;
      uint32_t lineSize = 0;
      const BootloadResult read = NextLine(line, &lineSize);
      if (read == EndOfFile) return Success;
      if (read != Success) {
        return FileFailure(read, CyBtldr_ImageNoFinalLineBreak,
                           "the last line ends without a line break");
      }
      // Without a strict request a bad line is found only here, when the rows before it have
      // already been applied.
      if (BootloadResult result = CyBtldr_ParseRowData(lineSize, line, &row.arrayId, &row.rowNum,
                                                       row.data, &row.size, &row.checksum)) {
        return FileFailure(result, ProblemOfRowLine(result), "the row line cannot be used");
      }
      if (BootloadResult result = ApplyToRow(session_, request_.action, row)) {
        return RowFailure(result, row);
      }
      // Counted only after the row succeeded, so rowsDone matches the number of progress calls.
      ++rowsDone_;
      request_.progress(row.arrayId, row.rowNum);
    }
  }

  // Program with an application number ends by making that application active. Verify, and Program
  // without a number, ask the device to check the application, but only from version 0x010214 on:
  // 0x010213 gives Success unasked.
  BootloadResult FinishingCheck(uint8_t appNumber, uint32_t blVersion) {
    const BootloadAction action = request_.action;
    if (action == BootloadAction::Erase) return Success;
    if (action == BootloadAction::Program && appNumber != kNoApplication) {
      return MakeApplicationActive(session_, appNumber);
    }
    if (blVersion < kFirstVersionWithChecksumCheck) return Success;
    return session_.VerifyApplication();
  }

  // Ends the bootload unless told not to, closes the image, releases a held
  // abort, and returns result.
  BootloadResult Stop(BootloadResult result, bool sendEnd) {
    // A transport gives up a read once the run is aborted: that is the abort, not a broken link.
    if (IsCommunicationFailure(result) && session_.abortRequested()) result = Aborted;
    if (sendEnd) session_.End();
    session_.dataFile().Close();
    // Comes after the abort state was consulted above, which decides whether a link failure is
    // reported as Aborted.
    session_.ReleaseHeldAbort();
    // Replaces what a failing step recorded, such as a communication error that was really the
    // abort.
    if (result == Aborted) SetFailure(failure_, Aborted, CyBtldr_WhereNone, "aborted");
    if (failure_ != nullptr) failure_->rowsDone = rowsDone_;
    return result;
  }

  // A link that failed is not asked to carry Exit Bootloader.
  BootloadResult StopSparingEnd(BootloadResult result) {
    return Stop(result, !IsCommunicationFailure(result));
  }

  // Returns result unchanged, so a caller can record and return in one statement. The line is 0 if
  // none was read yet, as after a failed rewind.
  BootloadResult FileFailure(BootloadResult result, CyBtldr_ImageProblem problem,
                             const char *text) {
    SetFailure(failure_, result, CyBtldr_WhereFile, "%s (%s)", text, CyBtldr_ResultText(result));
    if (failure_ != nullptr) {
      failure_->problem = problem;
      failure_->line = lineNumber_;
    }
    return result;
  }

  // The step leads the text, as in "entering: device mismatch".
  BootloadResult OperationFailure(BootloadResult result, const char *step) {
    SetFailure(failure_, result, WhereOperationFailed(result), "%s: %s", step,
               CyBtldr_ResultText(result));
    return result;
  }

  BootloadResult RowFailure(BootloadResult result, const Row &row) {
    // An array the library cannot address is the file's, not the device's.
    const CyBtldr_Where where =
        result == ArrayOutOfRange ? CyBtldr_WhereFile : WhereOperationFailed(result);
    // Reads, for example, "array 0 row 5: checksum mismatch".
    SetFailure(failure_, result, where, "array %u row %u: %s", static_cast<unsigned>(row.arrayId),
               static_cast<unsigned>(row.rowNum), CyBtldr_ResultText(result));
    if (failure_ != nullptr) {
      failure_->line = lineNumber_;
      failure_->arrayId = row.arrayId;
      failure_->rowNum = row.rowNum;
      if (result == ArrayOutOfRange) failure_->problem = CyBtldr_ImageBadRow;
    }
    return result;
  }

  BootloadSession &session_;
  const RunRequest &request_;
  // May be null, so each direct write checks it first.
  CyBtldr_Failure *failure_;
  uint32_t lineNumber_ = 0;
  uint32_t rowsDone_ = 0;
};

}  // namespace

BootloadResult RunBootload(BootloadSession &session, const RunRequest &request) {
  return Run(session, request).Go();
}

BootloadResult RunBootloadAction(BootloadSession &session, BootloadAction action, const char *path,
                                 const BootloaderTransport *comm, RowProgressCallback update) {
  // A null path is a file that cannot be opened, as fopen would say.
  const CyBtldr_Firmware firmware{sizeof(CyBtldr_Firmware), 0, path, nullptr, 0};
  // The application keeps its default, CYBTLDR_APPLICATION_FROM_NAME, so its number is taken from
  // the path. The request points at the local firmware record, which lasts until RunBootload
  // returns.
  RunRequest request;
  request.action = action;
  request.firmware = path != nullptr ? &firmware : nullptr;
  request.transport = TransportRef(comm);
  request.progress.plain = update;
  return RunBootload(session, request);
}

}  // namespace tarnwick::bootloader
