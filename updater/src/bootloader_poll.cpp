#include "tarnwick/updater/bootloader_poll.h"

#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/failure_text.h"
#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/record_failure.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

// True when a device with the product ID was found (updated or not).
bool TryProductId(WorkerContext &context, uint16_t productId) {
  try {
    auto device = OpenBootloaderDevice(context.hid, productId);
    if (!device) return false;
    context.state.updateStarted = true;
    context.ui.Invalidate();
    RunUpdateJob(context, *device, productId);
    // The device closes here, after its job.
  } catch (const std::exception &error) {
    // A device that cannot be opened is not polled again: the failure is shown
    // instead of repeating it every pass.
    RecordFailure(context, error);
  }
  return true;
}

// Polls until a bootloader was found (true), the stop, or the bootloader's
// time after the restart request ran out.
bool PollForBootloaders(WorkerContext &context) {
  SharedState &state = context.state;
  std::chrono::milliseconds waited{0};
  bool found = false;
  while (!found && !state.pollStop) {
    // A pass tries all three IDs, so two attached bootloaders are both programmed.
    for (const auto &identity : kBootloaderIdentities) {
      context.sleeper.Sleep(kPollPeriod);
      if (state.restartSent) waited += kPollPeriod;
      found = TryProductId(context, identity.productId) || found;
    }
    if (!found && waited >= kBootloaderWaitLimit) {
      RecordFailure(context, texts::kNoBootloader);
      return false;
    }
  }
  return found;
}

void Finish(WorkerContext &context) {
  context.state.pollFinished = true;
  context.ui.Invalidate();
}

}  // namespace

void RunBootloaderPoll(WorkerContext &context) {
  SharedState &state = context.state;
  if (!PollForBootloaders(context) && !state.pollStop) return Finish(context);
  // After a flash the application must start in time; after a failure the
  // device stays in its bootloader, and the search only watches for a replug.
  const bool flashed = state.Failure().empty();
  const bool appeared =
      RunDeviceMonitor(context, flashed ? std::optional(kApplicationWaitLimit) : std::nullopt);
  if (!appeared && flashed && !state.stopRequested) RecordFailure(context, texts::kNoApplication);
  Finish(context);
}

}  // namespace tarnwick
