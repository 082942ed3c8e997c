#include "tarnwick/updater/bootloader_poll.h"

#include <algorithm>
#include <utility>

#include "tarnwick/updater/device_monitor.h"
#include "tarnwick/updater/identities.h"
#include "tarnwick/updater/record_failure.h"
#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

// Three product IDs a pass: the period of one pass where arrivals are not heard of.
constexpr std::chrono::milliseconds kPassPeriod = 3 * kPollPeriod;

enum class Attempt { NoDevice, Handled, OpenFailed };

// One product ID. A device that will not open is reported only when
// reportOpenFailure is set; before that it is tried again.
Attempt TryProductId(WorkerContext &context, uint16_t productId, bool reportOpenFailure) {
  RunFailure failure;
  const std::unique_ptr<BootloaderDevice> device =
      OpenBootloaderDevice(context.hid, productId, &failure);
  if (failure.failed()) {
    if (!reportOpenFailure) return Attempt::OpenFailed;
    // A device that cannot be opened is not polled again: the failure is shown
    // instead of repeating it every pass.
    RecordFailure(context, std::move(failure));
    return Attempt::Handled;
  }
  if (!device) return Attempt::NoDevice;
  context.state.BootloaderOpened();
  context.ui.Invalidate();
  failure = RunUpdateJob(context, *device, productId);
  if (failure.failed()) RecordFailure(context, std::move(failure));
  return Attempt::Handled;  // the device closes here, after its job
}

// Polls until a bootloader was found (true) and no restarted device is still
// to come, the stop, or the bootloader's time after the restart request ran out.
bool PollForBootloaders(WorkerContext &context) {
  SharedState &state = context.state;
  std::chrono::milliseconds waited{0};
  bool found = false;
  // A device listed but not opened was met by the last pass. Its node may be
  // so new that udev has not yet set its permissions: it gets one more pass.
  bool openFailed = false;
  while (!found && !state.Snapshot().pollStop) {
    const bool counting = state.Snapshot().restartSent;
    bool failedNow = false;
    // A pass tries all three IDs, so two attached bootloaders are both programmed.
    for (const auto &identity : kBootloaderIdentities) {
      const Attempt attempt = TryProductId(context, identity.productId, openFailed);
      found = found || attempt == Attempt::Handled;
      failedNow = failedNow || attempt == Attempt::OpenFailed;
    }
    openFailed = failedNow;
    if (found && state.Snapshot().restartsAwaited == 0) break;
    if (found) {
      // A device restarted while another was flashed: its bootloader is still
      // to come, and its time counts from now.
      found = false;
      waited = std::chrono::milliseconds{0};
      continue;
    }
    if (waited >= kBootloaderWaitLimit) {
      RecordFailure(context, FailureAt(FailureKind::NoDevice, FailureStep::WaitForBootloader));
      return false;
    }
    // Until the restart request the wait has no end but a device or a Wake.
    const std::chrono::milliseconds atMost = counting ? kBootloaderWaitLimit - waited : kForever;
    std::chrono::milliseconds slept{0};
    if (openFailed) {
      slept = std::min(kPollPeriod, atMost);
      context.sleeper.Sleep(slept);
    } else {
      slept = context.sleeper.WaitForDevices(DeviceWait::Bootloader, kPassPeriod, atMost);
    }
    if (counting) waited += slept;
  }
  return found;
}

void Finish(WorkerContext &context) {
  context.state.PollFinished();
  context.ui.Invalidate();
}

}  // namespace

void RunBootloaderPoll(WorkerContext &context) {
  SharedState &state = context.state;
  if (!PollForBootloaders(context) && !state.Snapshot().pollStop) return Finish(context);
  // After a flash the application must start in time; after a failure the
  // device stays in its bootloader, and the search only watches for a replug.
  const bool flashed = !state.Snapshot().failure.failed();
  const bool appeared =
      RunDeviceMonitor(context, flashed ? std::optional(kApplicationWaitLimit) : std::nullopt);
  if (!appeared && flashed && !state.Snapshot().stopRequested) {
    RecordFailure(context, FailureAt(FailureKind::NoApplication, FailureStep::WaitForApplication));
  }
  Finish(context);
}

}  // namespace tarnwick
