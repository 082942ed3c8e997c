/*
 * Builds the sentences that end an unsuccessful run: what went wrong, what state the device is in
 * and which command goes on from there. FailureMessage takes the first part from WhatFailed, which
 * sorts the failure by its result flags and codes, and adds the advice by action and result. The
 * suggested commands come from CommandAgain, which quotes the path and file name for the shell.
 * The functions keep no state and only return text.
 */
#include "run_messages.h"

#include <tarnwick/device/bootloader_status.h>

#include "text_format.h"

namespace tarnwick::flash {
namespace {

constexpr const char *kPlainCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+:=,@%\\";

// A file name as a shell takes it back: quoted when it holds anything but
// plain characters (in double quotes for Windows' shells, single ones elsewhere).
std::string ShellWord(const std::string &word) {
  // An empty word must be quoted too, or the shell would drop it from the command.
  if (!word.empty() && word.find_first_not_of(kPlainCharacters) == std::string::npos) return word;
#ifdef _WIN32
  return "\"" + word + "\"";
#else
  std::string quoted = "'";
  // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

// "row 0x0012 of array 0x00 (line 20 of Lorvo.cyacd)", or empty without a row.
std::string RowOf(const FlashRequest &request, const cybtldr::Failure &failure) {
  if (!failure.rowNum) return {};
  std::string text = "row " + Hex(*failure.rowNum, 4);
  if (failure.arrayId) text += " of array " + Hex(*failure.arrayId, 2);
  if (failure.line != 0) {
    text += " (line " + std::to_string(failure.line) + " of " +
            (request.file == "-" ? std::string("the file") : request.file) + ")";
  }
  return text;
}

std::string StatusText(uint8_t value) {
  std::string text = "status " + Hex(value, 2);
  if (const BootloaderStatus *status = FindBootloaderStatus(value)) {
    return text + ", " + std::string(status->name) + ": " + std::string(status->meaning);
  }
  return text + " (a status this program does not know)";
}

// What went wrong, without where the device is now.
std::string WhatFailed(const FlashRequest &request, const cybtldr::Failure &failure,
                       const std::string &linkFailure) {
  const std::string row = RowOf(request, failure);
  const std::string at = row.empty() ? std::string() : " at " + row;
  const BootloadResult result = failure.result;
  // The two flag tests come before the comparisons below, which expect a whole result code. A
  // failure on the link is told as such even if its result lacks the flag, and the link's own
  // words are preferred to the general text for the code.
  if ((result & CommunicationErrorFlag) != 0 || failure.where == cybtldr::Where::Link) {
    const std::string words = linkFailure.empty() ? CyBtldr_ResultText(result) : linkFailure;
    return "the USB link to the device failed" + at + " (" + words + ")";
  }
  if ((result & DeviceStatusFlag) != 0) {
    // The low byte of the result is the status the device sent, so the mask takes the flag off
    // before the lookup.
    return "the device refused" + (row.empty() ? std::string(" the request") : " " + row) +
           " with " + StatusText(static_cast<uint8_t>(result & 0xFF));
  }
  // With a row, the mismatch is between that row's contents on the device and in the file; without
  // one, it concerns the checksum of the whole application.
  if (result == ChecksumMismatch && !row.empty()) {
    return request.action == Action::Verify
               ? "the device's " + row + " differs from the file's, the first that does"
               : "the device's " + row + " does not read back as written";
  }
  if (result == ChecksumMismatch) {
    return "the application's checksum on the device is wrong after every row was written: the "
           "file may be incomplete (tarnwick-flash info shows where its rows end)";
  }
  if (result == LengthError || result == DataError) {
    return "the device's answer" + at + " was garbled (" + CyBtldr_ResultText(result) + ")";
  }
  if (result == DeviceMismatch || result == VersionMismatch) {
    return "the file is not for this device (" + failure.text + ")";
  }
  return failure.text.empty() ? CyBtldr_ResultText(result) : failure.text;
}

}  // namespace

// The parts go in the order action, option, path, file, for example "tarnwick-flash program
// --restart --path P Lorvo.cyacd". The path is repeated only if the request had one, so the
// command picks the same device again.
std::string CommandAgain(const FlashRequest &request, const char *action,
                         const std::string &option) {
  std::string command = std::string("tarnwick-flash ") + action;
  if (!option.empty()) command += " " + option;
  if (!request.selector.path.empty()) command += " --path " + ShellWord(request.selector.path);
  return command + " " + ShellWord(request.file);
}

std::string FailureMessage(const FlashRequest &request, const cybtldr::Failure &failure,
                           const std::string &linkFailure) {
  const std::string what = WhatFailed(request, failure, linkFailure);
  // Verify has to be settled first, since the endings further down speak of a device left waiting
  // in its bootloader.
  if (request.action == Action::Verify) {
    // Verify writes nothing: the device keeps what it had.
    if (failure.result == ChecksumMismatch) {
      return what + ". The device holds other firmware; " + CommandAgain(request, "program") +
             " writes this file";
    }
    return what + ". Nothing was written; " + CommandAgain(request, "verify") + " tries again";
  }
  if (failure.result == DeviceMismatch || failure.result == VersionMismatch) {
    return what + ". Nothing was written; give the file for this model";
  }
  // No command is offered here: the rows all went in and the checksum is still wrong, so running
  // the same file again would not help.
  if (failure.result == ChecksumMismatch && !failure.rowNum) {
    return what + ". The device waits in its bootloader; program it with the complete file";
  }
  return what + ". The device waits in its bootloader; " + CommandAgain(request, "program") +
         " finishes the update";
}

// After 12 of 256 rows, a verify gives "interrupted after 12 of 256 rows; nothing was written";
// the other actions name the program command instead.
std::string InterruptedMessage(const FlashRequest &request, const cybtldr::Failure &failure,
                               uint32_t rows) {
  const std::string done = "interrupted after " + std::to_string(failure.rowsDone) + " of " +
                           std::to_string(rows) + " rows";
  if (request.action == Action::Verify) return done + "; nothing was written";
  return done + ". The device waits in its bootloader; " + CommandAgain(request, "program") +
         " finishes the update";
}

std::string NoBootloaderMessage(const FlashRequest &request, const std::string &appModel) {
  if (appModel.empty()) {
    return "no matching device in bootloader mode. Plug in the device; a device in application "
           "mode is restarted into its bootloader with --restart";
  }
  // A known model allows a complete command, the user's own action with --restart added, where the
  // case above can only give general advice.
  return "no matching device in bootloader mode, but the " + appModel +
         " is in application mode. Add --restart to restart it into its bootloader first: " +
         CommandAgain(request, ActionName(request.action), "--restart");
}

}  // namespace tarnwick::flash
