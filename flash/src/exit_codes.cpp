#include <tarnwick/flash/exit_codes.h>

#include <csignal>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::flash {
int ExitCodeFor(const cybtldr::Failure &failure, int signalNumber) {
  if (!failure.failed()) return kExitSuccess;
  if (failure.aborted()) {
    return console::ExitCodeForSignal(signalNumber != 0 ? signalNumber : SIGINT);
  }
  switch (failure.where) {
    case cybtldr::Where::Link:
      return kExitCommunication;
    case cybtldr::Where::File:
      return kExitBadFile;
    case cybtldr::Where::Device:
    case cybtldr::Where::None:
      break;
  }
  return kExitDeviceError;
}

int WorstExitCode(int a, int b) {
  const bool aSignal = a >= console::kFirstSignalCode;
  const bool bSignal = b >= console::kFirstSignalCode;
  if (aSignal != bSignal) return aSignal ? a : b;
  return a > b ? a : b;
}

}  // namespace tarnwick::flash
