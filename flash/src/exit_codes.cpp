#include <tarnwick/flash/exit_codes.h>

namespace tarnwick::flash {

int WorstExitCode(int a, int b) {
  const bool aSignal = a >= frontend::kFirstSignalCode;
  const bool bSignal = b >= frontend::kFirstSignalCode;
  if (aSignal != bSignal) return aSignal ? a : b;
  return a > b ? a : b;
}

}  // namespace tarnwick::flash
