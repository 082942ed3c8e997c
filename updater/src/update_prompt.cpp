#include "tarnwick/updater/update_prompt.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <tarnwick/device/ostrel_usb.h>

#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/record_failure.h"

namespace tarnwick {
namespace {

// The firmware files are named by the bootloader's product ID (0 for an unknown device).
uint16_t BootloaderProductIdOf(uint16_t appProductId) {
  for (const OstrelModel &model : kOstrelModels)
    if (model.appProductId == appProductId) return model.bootloaderProductId;
  return 0;
}

std::string_view ModelNameOf(uint16_t appProductId) {
  for (const OstrelModel &model : kOstrelModels)
    if (model.appProductId == appProductId) return model.name;
  return "The device";
}

void AskAndAnswer(WorkerContext &context) {
  SharedState &state = context.state;
  const StateSnapshot found = state.Snapshot();
  // The device is restarted only for a file known to be good, and the
  // question is put only then: a missing or bad file is said at once. The
  // job then programs the same bytes.
  RunFailure failure;
  const std::shared_ptr<const CheckedImage> firmware =
      context.firmware.Get(BootloaderProductIdOf(found.deviceProductId), &failure);
  if (firmware == nullptr) return RecordFailure(context, std::move(failure));
  const UpdateOffer offer{std::string(ModelNameOf(found.deviceProductId)), found.deviceVersion,
                          firmware->version};
  if (!context.ui.AskUpdate(offer)) {
    // Not offered again in this run.
    state.Declined();
    context.ui.Invalidate();
    return;
  }
  // An OK that arrives while the program is stopping starts nothing that no one would finish.
  if (state.Snapshot().stopRequested) return;
  state.UpdateStarted();
  context.ui.Invalidate();
  {
    std::lock_guard lock(state.deviceAccess);
    // The lock may have been held by a final pass while the stop began.
    if (state.Snapshot().stopRequested) return;
    // Awaited before the request: a device quick to come back may be opened
    // by the poll before this thread runs on. Sent after it, as the
    // bootloader's time limit counts from there. Under deviceAccess, which
    // the poll thread's final pass takes too, so that pass searches again.
    state.RestartAwaited();
    SendRestartRequest(context.appDevice);
    state.RestartSent();
    ReleaseAppModeDevice(context.appDevice);
  }
  // The poll may be waiting without an end; from now on its wait has one. A
  // poll that has ended is started again by the paint.
  context.sleeper.Wake();
  context.ui.Invalidate();
}

}  // namespace

void RunUpdatePrompt(WorkerContext &context) {
  AskAndAnswer(context);
  // Only now may the run end on what the last read found: an OK has its
  // restart awaited by this time.
  context.state.PromptClosed();
  context.ui.Invalidate();
}

}  // namespace tarnwick
