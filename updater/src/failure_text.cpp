#include "tarnwick/updater/failure_text.h"

#include <tarnwick/cybtldr.h>

#include "tarnwick/updater/bootloader_device.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

constexpr std::string_view kReinstall = "Reinstall the updater to restore its firmware files.";
constexpr std::string_view kInstallUdevRule =
    "Install the udev rule (from the package or cmake --install), then plug the device in again.";
constexpr std::string_view kReplug =
    "Unplug the device, plug it in again and start the updater again.";

std::string_view TrimLineBreaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Results that the runner returns for a row line it cannot use.
bool IsRowLineFault(int32_t result) {
  switch (result) {
    case LengthError:
    case DataError:
    case MissingRowMarker:
    case ChecksumMismatch:
    case ArrayOutOfRange:
    case RowOutOfRange:
      return true;
    default:
      return false;
  }
}

bool IsFileFault(int32_t result) {
  return result == FileError || result == EndOfFile || result == DeviceMismatch ||
         IsRowLineFault(result);
}

std::string RunnerFailureLine(const UpdateFailed &failed, int32_t rowsDone, int32_t rowsTotal) {
  const int32_t result = failed.result();
  if ((result & CommunicationErrorFlag) != 0 && !failed.linkFailure().empty()) {
    return FailureLine("the USB link to the device failed (" + failed.linkFailure() + ")", kReplug);
  }
  // The whole file passed its check before the device was touched, so a row the runner cannot
  // use is the device's garbled answer to it. A checksum that fails after the last row is the
  // application's.
  if (IsRowLineFault(result) && rowsDone < rowsTotal) {
    // Line 1 is the header; the failing row follows the rows already written.
    return FailureLine("the device's answer to line " + std::to_string(rowsDone + 2) +
                           " of the firmware file was garbled (" + failed.detail() + ")",
                       kReplug);
  }
  if (result == DeviceMismatch) {
    return FailureLine("the firmware file is not for this device (" + failed.detail() + ")",
                       kReinstall);
  }
  if ((result & DeviceStatusFlag) != 0) {
    return FailureLine("the device reported an error (" + failed.detail() + ")", kReplug);
  }
  return FailureLine(failed.detail(), IsFileFault(result) ? kReinstall : kReplug);
}

}  // namespace

std::string FailureLine(std::string_view reason, std::string_view advice) {
  std::string line = texts::kUpdateFailed;
  line += ": ";
  line += reason;
  line += ". ";
  line += advice;
  return line;
}

std::string FailureLineFor(const std::exception &error, int32_t rowsDone, int32_t rowsTotal) {
  if (const auto *failed = dynamic_cast<const UpdateFailed *>(&error)) {
    return RunnerFailureLine(*failed, rowsDone, rowsTotal);
  }
  if (dynamic_cast<const DeviceRefused *>(&error) != nullptr) {
    return FailureLine(std::string(TrimLineBreaks(error.what())) + ": this user may not open it",
                       kInstallUdevRule);
  }
  // The firmware file's check and the bootloader's open throw plain errors whose text names
  // the file or the device; a file problem is the only one that reinstalling mends.
  const std::string_view what = TrimLineBreaks(error.what());
  const bool aboutFile = what.find(".cyacd") != std::string_view::npos;
  return FailureLine(what, aboutFile ? kReinstall : kReplug);
}

}  // namespace tarnwick
