/*
 * Turns a failure of the bootloader library, a file or a device search into a RunFailure, and a
 * RunFailure into words for the user. FailureOfRun, FailureOfFile and FailureAt fill the record;
 * DescribeFailure then picks FlashMessage or UpdaterMessage by program. Both build on the same
 * helpers for the cause and the device's whereabouts, and on CommandAgain, which rebuilds the
 * command line. A FailureMessage holds the text first and a command to run again second, which may
 * be empty.
 */
#include "tarnwick/updater/run_failure.h"

#include <cstdio>
#include <tuple>
#include <utility>

#include <tarnwick/device/bootloader_status.h>

#include "tarnwick/updater/texts.h"

namespace tarnwick {
namespace {

constexpr const char *kReinstall = "Reinstall the updater to restore its firmware files.";
constexpr const char *kInstallUdevRule =
    "Install the udev rule (from the package or cmake --install), then plug the device in again.";
constexpr const char *kPlainCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+:=,@%\\";

// The digits are a minimum, filled with zeros: Hex(0x12, 4) gives "0x0012". Eight digits, the most
// a 32-bit value needs, fit the buffer with room to spare.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
  return text;
}

// A word as a shell takes it back: quoted when it holds anything but plain
// characters (in double quotes for Windows' shells, single ones elsewhere).
std::string ShellWord(const std::string &word) {
  // An empty word goes on to be quoted, since unquoted it would vanish from the command line.
  if (!word.empty() && word.find_first_not_of(kPlainCharacters) == std::string::npos) return word;
#ifdef _WIN32
  return "\"" + word + "\"";
#else
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

std::string Capitalized(std::string text) {
  // In ASCII a capital stands 32 below its small letter; other characters, such as the start of a
  // UTF-8 sequence, stay as they are.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// Verifying writes nothing, so its failures need other words and another command than programming.
bool IsVerify(const CommandLine &command) {
  return command.program == Program::Flash && command.action == "verify";
}

bool Replayed(const RunFailure &failure) { return failure.device == DeviceAfter::Recording; }

// A device that can be unplugged: not one of the simulator's, not a recording's.
bool RealDevice(const RunFailure &failure, const CommandLine &command) {
  return !command.Simulated() && !Replayed(failure);
}

// The name after the last separator; the path is UTF-8, which std::filesystem on
// Windows would read in the ANSI code page.
std::string FileName(const std::string &path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "row 0x0012 of array 0x00 (line 20 of Lorvo.cyacd)", or empty without a row. The
// updater's own file is named without its folder, which the line has no room for.
std::string RowOf(const RunFailure &failure, const CommandLine &command) {
  const cybtldr::Failure &run = failure.run;
  if (!run.rowNum) return {};
  std::string text = "row " + Hex(*run.rowNum, 4);
  if (run.arrayId) text += " of array " + Hex(*run.arrayId, 2);
  if (run.line != 0) {
    std::string file = failure.subject.empty() || failure.subject == "-" ? std::string("the file")
                                                                         : failure.subject;
    if (command.program != Program::Flash) file = FileName(file);
    text += " (line " + std::to_string(run.line) + " of " + file + ")";
  }
  return text;
}

std::string StatusText(uint8_t value) {
  std::string text = "status " + Hex(value, 2);
  if (const BootloaderStatus *status = FindBootloaderStatus(value)) {
    return text + ", " + std::string(status->name) + ": " + std::string(status->meaning);
  }
  // An unknown code still shows its number, so that it can be looked up elsewhere.
  return text + " (a status this program does not know)";
}

bool WrongModel(BootloadResult result) {
  return result == DeviceMismatch || result == VersionMismatch;
}

// The application's checksum after every row was written and verified: the file's content.
bool ApplicationChecksum(const RunFailure &failure) {
  return failure.run.result == ChecksumMismatch && !failure.run.rowNum;
}

// What went wrong in the library's run, without where the device is now.
std::string WhatFailedInRun(const RunFailure &failure, const CommandLine &command) {
  // The order of the tests matters. A link failure is told first, whatever its result code, and a
  // checksum mismatch means one thing with a row and another without. The text returned has no
  // closing stop, because the callers add what comes next.
  const cybtldr::Failure &run = failure.run;
  const std::string row = RowOf(failure, command);
  const std::string at = row.empty() ? std::string() : " at " + row;
  const BootloadResult result = run.result;
  if (failure.kind == FailureKind::Link) {
    const std::string words =
        failure.linkWords.empty() ? CyBtldr_ResultText(result) : failure.linkWords;
    return "the USB link to the device failed" + at + " (" + words + ")";
  }
  if ((result & DeviceStatusFlag) != 0) {
    // The low byte of such a result is the status the device itself sent; the flag and the other
    // high bits are masked off before the lookup.
    return "the device refused" + (row.empty() ? std::string(" the request") : " " + row) +
           " with " + StatusText(static_cast<uint8_t>(result & 0xFF));
  }
  // With a row, the mismatch is about that row: in a verify the file differs from the device,
  // otherwise the write did not stick.
  if (result == ChecksumMismatch && !row.empty()) {
    return IsVerify(command)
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
  if (WrongModel(result)) {
    return "the firmware file is not for this device (" + std::string(CyBtldr_ResultText(result)) +
           ")";
  }
  // Whatever is left uses the library's own text, or the general words for the result when it gave
  // none.
  return run.text.empty() ? CyBtldr_ResultText(result) : run.text;
}

std::string FileProblem(const RunFailure &failure) {
  const cybtldr::Failure &run = failure.run;
  // Only Load fills searched, and only when no folder had the file; the bare name is then enough,
  // as the folders follow it.
  if (run.problem == CyBtldr_ImageUnreadable && !failure.searched.empty()) {
    std::string folders;
    for (const std::string &folder : failure.searched) {
      folders += (folders.empty() ? "" : ", ") + folder;
    }
    return "Could not open file: " + FileName(failure.subject) + ", which is in none of " + folders;
  }
  if (run.problem == CyBtldr_ImageUnreadable) {
    return "Could not open file: " + failure.subject +
           (run.text.empty() ? "" : " (" + run.text + ")");
  }
  return run.InFile(failure.subject);
}

// Where a missing file goes: the installer ships the files on Windows, where
// reinstalling restores them; elsewhere the vendor's file goes into a firmware folder.
std::string FileAdvice(const RunFailure &failure) {
#ifdef _WIN32
  (void)failure;
  return kReinstall;
#else
  // With fewer than two folders there is none besides the program's own to recommend.
  if (failure.searched.size() < 2) return kReinstall;
  std::string folders;
  // Runs from the last folder down to the second, so the package's folder is named before the
  // administrator's and the program's own, at index 0, is left out. For "/usr/bin/",
  // "/etc/tarnwick/firmware/" and "/usr/share/tarnwick/firmware/" it gives
  // "/usr/share/tarnwick/firmware/ or /etc/tarnwick/firmware/". Stopping at i > 0 also keeps the
  // unsigned index from wrapping.
  for (size_t i = failure.searched.size() - 1; i > 0; --i) {
    folders += (folders.empty() ? "" : " or ") + failure.searched[i];
  }
  return "Put the vendor's " + FileName(failure.subject) + " into " + folders + ".";
#endif
}

std::string OpenProblem(const RunFailure &failure) {
  return "Error opening HID device " + failure.subject +
         (failure.refused ? ": this user may not open it" : "");
}

// Where the device is now, as a sentence without its stop.
std::string DeviceState(const RunFailure &failure, const CommandLine &command) {
  switch (failure.device) {
    case DeviceAfter::Recording:
      return "This was a replay of " + command.replay + ": there was no device";
    case DeviceAfter::Bootloader:
      // A device can wait here with or without rows written; only the first case means that its
      // firmware is incomplete.
      return failure.written ? "The device waits in its bootloader with part of the firmware"
                             : "The device waits in its bootloader";
    case DeviceAfter::Application:
      return "Nothing was written, and the device is back in its application";
    case DeviceAfter::Untouched:
      return "Nothing was written";
    case DeviceAfter::Unknown:
      break;
  }
  // Reached when the place is unknown: what was written can still be told, and it decides how
  // urgent the next step is.
  return failure.written ? "The device holds part of the firmware, and where it is now is not known"
                         : "Nothing was written, and where the device is now is not known";
}

// A simulated device without its file lives only as long as the run.
bool Forgotten(const RunFailure &failure, const CommandLine &command) {
  // An untouched device has nothing to lose and a recording has no device, so neither needs the
  // hint about keeping one in a file.
  return command.Simulated() && command.simulateDevice.empty() &&
         failure.device != DeviceAfter::Untouched && failure.device != DeviceAfter::Recording;
}

constexpr const char *kForgotten =
    "The simulated device ends with this run; --simulate-device FILE keeps one from run to run";

// Program before a device leaves its bootloader: restart it first unless it waits there.
bool NeedsRestart(const RunFailure &failure) { return failure.device != DeviceAfter::Bootloader; }

// Says where the device is and which command comes next. The special cases come first: a simulated
// device that is gone cannot be continued, a replay can only be run again, and a verify has
// nothing to finish. A wrong model or a bad application checksum asks for another file, since the
// same one would fail again.
std::string FlashRunTail(const RunFailure &failure, const CommandLine &command) {
  if (Forgotten(failure, command)) return kForgotten;
  const std::string state = DeviceState(failure, command);
  if (Replayed(failure))
    return state + "; " + CommandAgain(command, command.action, false) + " runs it again";
  if (IsVerify(command)) {
    if (failure.run.result == ChecksumMismatch) {
      // The check itself worked and found other content, so the advice is to program, not to
      // verify once more.
      return "The device holds other firmware; " +
             CommandAgain(command, "program", NeedsRestart(failure)) + " writes this file";
    }
    return state + "; " + CommandAgain(command, "verify", NeedsRestart(failure)) + " tries again";
  }
  if (WrongModel(failure.run.result)) return state + "; give the file for this model";
  if (ApplicationChecksum(failure)) return state + "; program it with the complete file";
  // The update counts as begun once rows were written or the device waits in its bootloader;
  // otherwise the command merely tries again.
  return state + "; " + CommandAgain(command, "program", NeedsRestart(failure)) +
         (failure.written || failure.device == DeviceAfter::Bootloader ? " finishes the update"
                                                                       : " tries again");
}

// For example "12 of 256 rows" when run.rowsDone is 12 and rows is 256.
std::string Rows(const RunFailure &failure) {
  return std::to_string(failure.run.rowsDone) + " of " + std::to_string(failure.rows) + " rows";
}

// Most kinds return from inside the switch. Device and Link failures leave it for the common
// ending, which joins the cause to FlashRunTail.
FailureMessage FlashMessage(const RunFailure &failure, const CommandLine &command) {
  const std::string action = command.action;
  switch (failure.kind) {
    case FailureKind::None:
      return {CyBtldr_ResultText(Success), {}};
    case FailureKind::FirmwareFile:
      return {FileProblem(failure), {}};
    case FailureKind::NoDevice:
      // The steps listed have their own advice; any other step leaves the inner switch and is told
      // as a bootloader that was not found.
      switch (failure.step) {
        case FailureStep::Open:
          return {OpenProblem(failure) +
                      ". Unplug the device, plug it in again and run the command "
                      "again",
                  {}};
        case FailureStep::Restart:
          // Missing permission is told before a busy device, since closing another program would
          // not help a user who may not open the device at all.
          if (failure.refused) {
            return {
                "this user may not open the device in application mode; install the udev "
                "rule (from the package or cmake --install), then plug the device in again",
                {}};
          }
          if (failure.inUse) {
            return {
                "another program is using the device in application mode; close that program "
                "and try again",
                {}};
          }
          return {
              "no matching device in bootloader or application mode. Plug in the device and "
              "run the command again",
              {}};
        case FailureStep::WaitForBootloader:
          return {
              "the device did not come back in bootloader mode. Unplug it, plug it in again "
              "and run the command again",
              {}};
        default:
          break;
      }
      // inApplication names a device that was seen in application mode. With one, the message can
      // offer the exact command with --restart; without one, it can only mention the option.
      if (failure.inApplication.empty()) {
        return {
            "no matching device in bootloader mode. Plug in the device; a device in "
            "application mode is restarted into its bootloader with --restart",
            {}};
      } else {
        const std::string again = CommandAgain(command, action, true);
        return {"no matching device in bootloader mode, but the " + failure.inApplication +
                    " is in application mode. Add --restart to restart it into its bootloader "
                    "first: " +
                    again,
                again};
      }
    case FailureKind::NoApplication: {
      if (Forgotten(failure, command)) {
        return {"its new firmware did not start within 30 s. " + std::string(kForgotten), {}};
      }
      if (Replayed(failure)) {
        // No --restart here: a recording has no device to restart.
        const std::string again = CommandAgain(command, "program", false);
        return {"its new firmware did not start within 30 s. " + DeviceState(failure, command) +
                    "; " + again + " runs it again",
                again};
      }
      // The device is still in its bootloader, so the command goes without --restart.
      const std::string again = CommandAgain(command, "program", false);
      // Only a real device can be unplugged, so a simulated one gets just the command. The text
      // ends in "again" after the command, which is why the command is also returned by itself.
      return {
          "its new firmware did not start within 30 s, and the device stays in its "
          "bootloader. " +
              std::string(RealDevice(failure, command) ? "Unplug it and plug it back in, or run "
                                                       : "Run ") +
              again + " again",
          again};
    }
    case FailureKind::Interrupted:
      // The step decides the wording, from the wait before the run to the wait after it. Within
      // each step the simulated device that ends with the run is asked about first, where it
      // matters.
      if (failure.step == FailureStep::WaitForBootloader && Forgotten(failure, command)) {
        return {"interrupted while waiting for the restarted device. " + std::string(kForgotten),
                {}};
      }
      if (failure.step == FailureStep::WaitForBootloader) {
        // Whether the device has already left its application is open at this point, so the
        // command includes --restart.
        const std::string again = CommandAgain(command, "program", true);
        return {
            "interrupted while waiting for the restarted device. It may wait in its "
            "bootloader; " +
                again + " finishes the update",
            again};
      }
      // All rows are in place by now, so no command is offered.
      if (failure.step == FailureStep::WaitForApplication) {
        return {
            "interrupted while waiting for the device to start its new firmware; it was "
            "programmed, and starts it by itself or when plugged in again",
            {}};
      }
      // Only interruptions during the run itself get past this line, and only those have rows to
      // count.
      if (failure.step != FailureStep::Run)
        return {"interrupted before any device was touched", {}};
      // Stands before the question about a simulated device because a verify changes nothing,
      // whichever device it reads.
      if (IsVerify(command))
        return {"interrupted after " + Rows(failure) + "; nothing was written", {}};
      if (Forgotten(failure, command)) {
        return {"interrupted after " + Rows(failure) + ". " + kForgotten, {}};
      }
      return {"interrupted after " + Rows(failure) + ". " + FlashRunTail(failure, command),
              CommandAgain(command, "program", NeedsRestart(failure))};
    case FailureKind::Device:
    case FailureKind::Link:
      break;
  }
  if (Forgotten(failure, command))
    return {WhatFailedInRun(failure, command) + ". " + kForgotten, {}};
  // The command matches the action that failed: a verify is repeated as a verify, anything else as
  // a program.
  return {WhatFailedInRun(failure, command) + ". " + FlashRunTail(failure, command),
          CommandAgain(command, IsVerify(command) ? "verify" : "program", NeedsRestart(failure))};
}

// "start the updater again" or "run tarnwick-console --simulate-device dev.json again".
std::string RunAgain(const CommandLine &command) {
  // The window program has no command line to repeat, and CommandAgain would give an empty one.
  if (command.program == Program::Window) return "start the updater again";
  return "run " + CommandAgain(command, "", false) + " again";
}

constexpr const char *kFinishes = ": it finishes the update.";

// What to do next, as a sentence: replug first where the link or the device failed to appear.
std::string Advice(const RunFailure &failure, const CommandLine &command, bool replug,
                   const char *ending = ".") {
  // The same advice serves in mid-sentence and at the start of one. For the window program a
  // broken link gives "Unplug the device, plug it in again and start the updater again." and a
  // plain retry gives "Start the updater again."
  const std::string advice = RunAgain(command);
  // Simulated devices and recordings are never told to be unplugged, even when the caller asks for
  // it.
  if (replug && RealDevice(failure, command)) {
    return "Unplug the device, plug it in again and " + advice + ending;
  }
  return Capitalized(advice) + ending;
}

// The counterpart of FlashMessage for the window and console programs. The window uses fixed texts
// for a device that does not appear or start, while the console gets advice with its own command
// line.
FailureMessage UpdaterMessage(const RunFailure &failure, const CommandLine &command) {
  const std::string again =
      command.program == Program::Window ? "" : CommandAgain(command, "", false);
  switch (failure.kind) {
    case FailureKind::None:
      return {{}, {}};
    case FailureKind::FirmwareFile:
      return {FailureLine(FileProblem(failure), FileAdvice(failure)), {}};
    case FailureKind::NoDevice:
      switch (failure.step) {
        case FailureStep::Open:
          // A refused open is not cured by trying again, so the udev rule takes the place of the
          // usual advice; it already includes plugging the device in again.
          return {FailureLine(OpenProblem(failure),
                              failure.refused ? kInstallUdevRule : Advice(failure, command, true)),
                  again};
        case FailureStep::WaitForBootloader:
          // The window's text stands alone, with no command beside it.
          if (command.program == Program::Window) return {texts::kNoBootloader, {}};
          return {"The device did not restart for the update. " + Advice(failure, command, true),
                  again};
        default:
          break;
      }
      if (command.program == Program::Window) return {texts::kDeviceUnreachable, {}};
      return {"The device could not be read. " + Advice(failure, command, true), again};
    case FailureKind::NoApplication: {
      if (command.program == Program::Window) return {texts::kNoApplication, {}};
      if (Forgotten(failure, command)) {
        return {"The device did not start its new firmware. " + std::string(kForgotten) + ".", {}};
      }
      // The rows were written before this step, hence the promise that the next run will finish
      // the update.
      return {"The device did not start its new firmware. " +
                  Advice(failure, command, true, ": it will finish the update."),
              again};
    }
    case FailureKind::Interrupted:
      if (Forgotten(failure, command)) {
        return {"The update was interrupted" +
                    (failure.step == FailureStep::Run && failure.run.rowsDone > 0
                         ? " after " + Rows(failure)
                         : std::string()) +
                    ". " + kForgotten + ".",
                {}};
      }
      // With rows done, the message can state where the device is. Without them, only an untouched
      // device allows the short form below, and the last case has to say "may".
      if (failure.step == FailureStep::Run && failure.run.rowsDone > 0) {
        return {"The update was interrupted after " + Rows(failure) + ". " +
                    DeviceState(failure, command) + ". " +
                    Advice(failure, command, false, kFinishes),
                again};
      }
      if (failure.device == DeviceAfter::Untouched) return {"Interrupted.", {}};
      return {"The update was interrupted; the device may wait in its bootloader. " +
                  Advice(failure, command, false, kFinishes),
              again};
    case FailureKind::Device:
    case FailureKind::Link:
      break;
  }
  const std::string what = WhatFailedInRun(failure, command);
  if (Forgotten(failure, command)) return {FailureLine(what, std::string(kForgotten) + "."), {}};
  // Running the same file again would end the same way, so the advice is to reinstall and no
  // command is returned.
  if (WrongModel(failure.run.result) || ApplicationChecksum(failure)) {
    return {FailureLine(what, DeviceState(failure, command) + ". " + kReinstall), {}};
  }
  // The promise to finish is made only when part of the firmware is on the device or the device
  // waits in its bootloader.
  const bool finishes = failure.written || failure.device == DeviceAfter::Bootloader;
  // Unplugging is suggested only after a link failure; a device that answered with an error is
  // still reachable.
  return {FailureLine(what, DeviceState(failure, command) + ". " +
                                Advice(failure, command, failure.kind == FailureKind::Link,
                                       finishes ? kFinishes : ".")),
          again};
}

}  // namespace

// Sorts the library's failure into a kind, then works out whether the device was changed, and from
// both where it is now. The order is needed: written depends on the kind, and the device's place
// depends on written.
RunFailure FailureOfRun(const cybtldr::Failure &failure, cybtldr::Action action,
                        bool cameFromApplication, std::string linkWords) {
  RunFailure value;
  value.step = FailureStep::Run;
  value.run = failure;
  value.linkWords = std::move(linkWords);
  // A run that succeeded keeps the default kind and place; only the step, the run and the link's
  // words are filled in.
  if (!failure.failed()) return value;
  // Asked first, so that a run the user stopped is not reported as a broken link or a faulty
  // device.
  if (failure.aborted()) {
    value.kind = FailureKind::Interrupted;
  } else if (failure.where == cybtldr::Where::Link || (failure.result & CommunicationErrorFlag)) {
    // A communication error in the result counts as a link failure even where the library placed
    // it elsewhere.
    value.kind = FailureKind::Link;
  } else if (failure.where == cybtldr::Where::File) {
    value.kind = FailureKind::FirmwareFile;
  } else {
    value.kind = FailureKind::Device;
  }
  // A row the device refused was not written; one whose link broke may have been.
  const bool changes = action != cybtldr::Action::Verify;
  // With rowsDone 0 and a row number set, a refusal by the device gives false and a broken link
  // gives true. With rowsDone 3 either gives true, and a verify gives false in both cases.
  value.written =
      changes && (failure.rowsDone > 0 || (failure.rowNum && value.kind == FailureKind::Link));
  if (value.written) {
    // An image written in part leaves no whole application to start.
    value.device = DeviceAfter::Bootloader;
  } else if (value.kind != FailureKind::Link && cameFromApplication) {
    // The run ended its bootload, and the application it left was whole.
    value.device = DeviceAfter::Application;
  } else {
    // Left for a link that broke before any row, and for a device that was already in its
    // bootloader when the run began.
    value.device = DeviceAfter::Unknown;
  }
  return value;
}

// The path becomes the subject, which the messages print and from which the bare file name is
// taken.
RunFailure FailureOfFile(const cybtldr::Failure &failure, std::string path) {
  RunFailure value =
      FailureAt(FailureKind::FirmwareFile, FailureStep::File, DeviceAfter::Untouched);
  value.run = failure;
  value.subject = std::move(path);
  return value;
}

// Fills only the three fields that place a failure; the caller adds the subject, the port or the
// refusal as it knows them.
RunFailure FailureAt(FailureKind kind, FailureStep step, DeviceAfter device) {
  RunFailure value;
  value.kind = kind;
  value.step = step;
  value.device = device;
  return value;
}

bool RunFailure::operator==(const RunFailure &o) const {
  // Compares the library's record field by field through references, without copying its text. A
  // field added to either struct has to be added here too, or two failures that differ only in it
  // would count as equal.
  const auto account = [](const cybtldr::Failure &f) {
    return std::tie(f.result, f.where, f.problem, f.line, f.arrayId, f.rowNum, f.rowsDone, f.text);
  };
  return kind == o.kind && step == o.step && account(run) == account(o.run) &&
         subject == o.subject && linkWords == o.linkWords && refused == o.refused &&
         inUse == o.inUse && inApplication == o.inApplication && device == o.device &&
         port == o.port && written == o.written && rows == o.rows && signal == o.signal &&
         searched == o.searched;
}

// Only the flash program has actions and options to advise on, so the window and the console share
// the other wording.
FailureMessage DescribeFailure(const RunFailure &failure, const CommandLine &command) {
  if (command.program == Program::Flash) return FlashMessage(failure, command);
  return UpdaterMessage(failure, command);
}

// Rebuilds a command line that can be pasted into a shell, which is why paths, ports and file
// names go through ShellWord. For action "program" with restart, port "1-2" and file "my fw.cyacd"
// it gives, outside Windows, tarnwick-flash program --restart --port 1-2 'my fw.cyacd'. The action
// and restart count only for the flash program.
std::string CommandAgain(const CommandLine &command, const std::string &action, bool restart) {
  if (command.program == Program::Window) return {};
  std::string line;
  if (command.program == Program::Console) {
    line = "tarnwick-console";
  } else {
    line = "tarnwick-flash " + action;
    // A recording answers as the device did: it holds no restart.
    if (restart && command.replay.empty()) line += " --restart";
    // The port outlives the path, which a restart changes.
    if (!command.port.empty()) {
      line += " --port " + ShellWord(command.port);
    } else if (!command.path.empty() && !restart) {
      line += " --path " + ShellWord(command.path);
    }
    // The IDs are left out beside a port, which already picks the device.
    if (!command.usbIds.empty() && command.port.empty()) line += " --device " + command.usbIds;
    // A negative number means that no application was chosen; 0 is a real choice and is written
    // out.
    if (command.app >= 0) line += " --app " + std::to_string(command.app);
    line += " " + ShellWord(command.file);
  }
  // A device file implies simulation, so --simulate is added only without one.
  if (!command.simulateDevice.empty()) {
    line += " --simulate-device " + ShellWord(command.simulateDevice);
  } else if (command.Simulated()) {
    line += " --simulate";
  }
  if (command.simulateCount != 1)
    line += " --simulate-count " + std::to_string(command.simulateCount);
  if (!command.replay.empty()) line += " --replay " + ShellWord(command.replay);
  return line;
}

// Adds the stop after the reason itself, so the reason must come without one and the advice with
// its own: "x" and "Do y." end as "x. Do y."
std::string FailureLine(const std::string &reason, const std::string &advice) {
  return std::string(texts::kUpdateFailed) + ": " + reason + ". " + advice;
}

}  // namespace tarnwick
