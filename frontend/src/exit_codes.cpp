#include <tarnwick/frontend/exit_codes.h>

#include <csignal>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::frontend {

int ExitCodeFor(const RunFailure &failure) {
  switch (failure.kind) {
    case FailureKind::None:
      return kExitSuccess;
    case FailureKind::FirmwareFile:
      return kExitBadFile;
    case FailureKind::NoDevice:
      return kExitNoDevice;
    case FailureKind::Device:
      return kExitDeviceError;
    case FailureKind::Link:
      return kExitCommunication;
    case FailureKind::NoApplication:
      return kExitStaysInBootloader;
    case FailureKind::Interrupted:
      break;
  }
  return ExitCodeForSignal(failure.signal != 0 ? failure.signal : SIGINT);
}

const char *ExitCodeHelp() {
  return "Exit codes (the same for tarnwick-console and tarnwick-flash):\n"
         "  0    success: the device is up to date, or the command did what it was asked\n"
         "  1    the command line is wrong, or a file it names cannot be used; the message\n"
         "       says which, and --help shows how the command line goes\n"
         "  2    the firmware file is missing or fails its check; the device was not touched\n"
         "  3    no matching device was found, or it could not be opened\n"
         "  4    the device reported an error; it waits in its bootloader, and running the\n"
         "       update again finishes it\n"
         "  5    the USB link to the device failed; as for 4, running again finishes it\n"
         "  6    the device was programmed, but its new firmware did not start in time\n"
         "  7    the update was offered and declined\n"
         "  8    the update ran, but the device reports a version that is not current\n"
         "  9    the program cannot find its own folder, where the firmware files lie;\n"
         "       installing it again helps\n"
         "  130  interrupted by SIGINT (Ctrl+C), 143 by SIGTERM (Ctrl+Break on Windows); a\n"
         "       flash under way was ended cleanly, and running again finishes it\n";
}

const char *ExitCodeName(int code) {
  switch (code) {
    case kExitSuccess:
      return "success";
    case kExitUsage:
      return "bad usage";
    case kExitBadFile:
      return "bad file";
    case kExitNoDevice:
      return "no device";
    case kExitDeviceError:
      return "device error";
    case kExitCommunication:
      return "communication failure";
    case kExitStaysInBootloader:
      return "stays in bootloader";
    case kExitDeclined:
      return "declined";
    case kExitNotCurrent:
      return "not current";
    case kExitCannotStart:
      return "cannot start";
    default:
      return code >= kFirstSignalCode ? "interrupted" : "failed";
  }
}

}  // namespace tarnwick::frontend
