/*
 * Turns a caught exception into the one line the user reads, a reason followed by advice, and
 * separately into a FailureKind. Both conversions narrow down the same way: first whether the
 * exception is an UpdateError, then its site, and for a failed run the library's failure.where.
 * They do so in separate switches, so a new site or where needs a place in both. No state is kept
 * between calls.
 */
#include "tarnwick/updater/failure_text.h"

#include <tarnwick/cybtldr.h>

#include "tarnwick/updater/failure_kind.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/updater/update_error.h"

namespace tarnwick {
namespace {

constexpr std::string_view kReinstall = "Reinstall the updater to restore its firmware files.";
constexpr std::string_view kInstallUdevRule =
    "Install the udev rule (from the package or cmake --install), then plug the device in again.";
constexpr std::string_view kReplug =
    "Unplug the device, plug it in again and start the updater again.";

// Drops line breaks at the end only, so "no answer\r\n" becomes "no answer"; otherwise
// FailureLine's full stop would land on a new line. The result points into the caller's text and
// must not outlive it.
std::string_view TrimLineBreaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The device's answer could not be used: a bad frame, or a row checksum that
// differs from the file's (which was checked whole before).
bool IsGarbledAnswer(BootloadResult result) {
  return result == LengthError || result == DataError || result == ChecksumMismatch;
}

std::string RunFailureLine(const UpdateError &error) {
  const cybtldr::Failure &failure = error.failure();
  const std::string detail = CyBtldr_ResultText(failure.result);
  switch (failure.where) {
    case cybtldr::Where::Link:
      // Without this test an empty link text would leave "()" in the line.
      if (!error.linkFailure().empty()) {
        return FailureLine("the USB link to the device failed (" + error.linkFailure() + ")",
                           kReplug);
      }
      return FailureLine(detail, kReplug);
    case cybtldr::Where::Device:
      // The line number is quoted only when the failure belongs to a row. A ChecksumMismatch
      // without one falls through to the last return of this case, which advises a reinstall.
      if (failure.rowNum && IsGarbledAnswer(failure.result)) {
        return FailureLine("the device's answer to line " + std::to_string(failure.line) +
                               " of the firmware file was garbled (" + detail + ")",
                           kReplug);
      }
      if (failure.result == DeviceMismatch) {
        return FailureLine("the firmware file is not for this device (" + detail + ")", kReinstall);
      }
      // A bit test, not a comparison: the flag may be set together with other bits of the result.
      if ((failure.result & DeviceStatusFlag) != 0) {
        return FailureLine("the device reported an error (" + detail + ")", kReplug);
      }
      // The application's checksum, after every row was verified: the file's content.
      return FailureLine(detail, failure.result == ChecksumMismatch ? kReinstall : kReplug);
    case cybtldr::Where::File:
      return FailureLine(detail, kReinstall);
    case cybtldr::Where::None:
      break;
  }
  return FailureLine(detail, kReplug);
}

}  // namespace

// The reason comes without a closing full stop, which is added here; the advice brings its own.
std::string FailureLine(std::string_view reason, std::string_view advice) {
  std::string line = texts::kUpdateFailed;
  line += ": ";
  line += reason;
  line += ". ";
  line += advice;
  return line;
}

std::string FailureLineFor(const std::exception &error) {
  const std::string_view what = TrimLineBreaks(error.what());
  // The pointer form of the cast gives null for any other exception type, which then gets its own
  // text and the replug advice.
  const auto *failed = dynamic_cast<const UpdateError *>(&error);
  if (failed == nullptr) return FailureLine(what, kReplug);
  switch (failed->site()) {
    case FailureSite::FirmwareFile:
      // A file that cannot be read: the system's reason with it.
      if (failed->failure().problem == CyBtldr_ImageUnreadable && !failed->failure().text.empty()) {
        return FailureLine(std::string(what) + " (" + failed->failure().text + ")", kReinstall);
      }
      return FailureLine(what, kReinstall);
    case FailureSite::Run:
      return RunFailureLine(*failed);
    case FailureSite::BootloaderRefused:
      return FailureLine(std::string(what) + ": this user may not open it", kInstallUdevRule);
    case FailureSite::BootloaderOpen:
      break;
  }
  return FailureLine(what, kReplug);
}

FailureKind FailureKindOf(const std::exception &error) {
  const auto *failed = dynamic_cast<const UpdateError *>(&error);
  if (failed == nullptr) return FailureKind::Device;
  switch (failed->site()) {
    case FailureSite::FirmwareFile:
      return FailureKind::FirmwareFile;
    case FailureSite::BootloaderOpen:
    case FailureSite::BootloaderRefused:
      return FailureKind::NoDevice;
    case FailureSite::Run:
      break;
  }
  // Only a failed run gets this far. A file fault met during the run yields the same kind as one
  // found by the check beforehand.
  switch (failed->failure().where) {
    case cybtldr::Where::File:
      return FailureKind::FirmwareFile;
    case cybtldr::Where::Link:
      return FailureKind::Link;
    case cybtldr::Where::Device:
    case cybtldr::Where::None:
      break;
  }
  return FailureKind::Device;
}

}  // namespace tarnwick
