#include "tarnwick/updater/bootloader_poll.h"

#include <iostream>

#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/failure_text.h"
#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

// A line for the status line: the open error ends in a line feed.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Exceptions here never end the process: they end the update as a failure,
// written to stderr and shown on the status line in place of "Updating device...".
void RecordFailure(WorkerContext &context, const std::exception &error) {
  std::string line = OneLine(error.what());
  if (const auto *failed = dynamic_cast<const UpdateFailed *>(&error)) {
    std::cerr << line << ": " << failed->detail() << std::endl;
  } else {
    std::cerr << line << std::endl;
  }
  const UpdateProgress &progress = context.state.progress;
  context.state.SetFailure(FailureLineFor(error, progress.rowsDone, progress.rowsTotal));
  context.state.updateStarted = true;
  context.ui.Invalidate();
}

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
