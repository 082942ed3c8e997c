#include <tarnwick/flash/exit_codes.h>

#include <csignal>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::flash {
namespace {

constexpr int kFirstSignalCode = 128;

}  // namespace

int ExitCodeForResult(BootloadResult result, int signalNumber) {
  if (result == Success) return kExitSuccess;
  if (result == Aborted)
    return console::ExitCodeForSignal(signalNumber != 0 ? signalNumber : SIGINT);
  if ((result & CommunicationErrorFlag) != 0) return kExitCommunication;
  // The file was checked whole before the run, so these mean it changed under the run.
  if (result == FileError || result == EndOfFile || result == MissingRowMarker) return kExitBadFile;
  return kExitDeviceError;
}

int WorstExitCode(int a, int b) {
  const bool aSignal = a >= kFirstSignalCode;
  const bool bSignal = b >= kFirstSignalCode;
  if (aSignal != bSignal) return aSignal ? a : b;
  return a > b ? a : b;
}

}  // namespace tarnwick::flash
