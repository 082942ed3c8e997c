#include "tarnwick/updater/bootloader_poll.h"

#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/record_failure.h"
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

}  // namespace

void RunBootloaderPoll(WorkerContext &context) {
  bool found = false;
  while (!found && !context.state.pollStop) {
    // A pass tries all three IDs, so two attached bootloaders are both programmed.
    for (const auto &identity : kBootloaderIdentities) {
      context.sleeper.Sleep(kPollPeriod);
      found = TryProductId(context, identity.productId) || found;
    }
  }
  RunDeviceMonitor(context);
  context.state.pollFinished = true;
  context.ui.Invalidate();
}

}  // namespace tarnwick
