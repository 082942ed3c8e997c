#include "tarnwick/updater/update_prompt.h"

#include "tarnwick/updater/device_monitor.h"

namespace tarnwick {

void RunUpdatePrompt(WorkerContext &context) {
  SharedState &state = context.state;
  if (!context.ui.AskUpdate()) {
    // Not offered again in this run.
    state.updateDeclined = true;
    context.ui.Invalidate();
    return;
  }
  // An OK that arrives while the program is stopping starts nothing that no one would finish.
  if (state.stopRequested) return;
  state.updateStarted = true;
  context.ui.Invalidate();
  {
    std::lock_guard lock(state.deviceAccess);
    // The lock may have been held by a final pass while the stop began.
    if (state.stopRequested) return;
    SendRestartRequest(context.appDevice);
    ReleaseAppModeDevice(context.appDevice);
  }
  // The poll thread's final pass searches again; a stop cannot be lost here,
  // since the search tests stopRequested apart from monitorStatus.
  state.monitorStatus = -1;
}

}  // namespace tarnwick
