#include "tarnwick/updater/device_monitor.h"

#include <algorithm>
#include <cstdio>

#include "tarnwick/device/device_descriptor.h"
#include "tarnwick/updater/record_failure.h"
#include "tarnwick/updater/texts.h"

namespace tarnwick {
namespace {

// A refusal is shown once two attempts in a row meet it: the first search
// after a device appears may come before udev has set its node's permissions.
void PublishRefusal(WorkerContext &context, SearchRefusal &previous) {
  const SearchRefusal refusal = context.appDevice.LastSearchRefusal();
  if ((refusal == SearchRefusal::None || refusal == previous) && context.state.Refused(refusal)) {
    context.ui.Invalidate();
  }
  previous = refusal;
}

// Waits for the next search. A device that was found but not opened may become
// openable without coming or going (a udev rule, another program letting go),
// so it is tried again every period.
std::chrono::milliseconds WaitToSearch(WorkerContext &context, int32_t status,
                                       std::chrono::milliseconds atMost) {
  if (status == kNothingFound) {
    return context.sleeper.WaitForDevices(DeviceWait::ApplicationMode, kPollPeriod, atMost);
  }
  const std::chrono::milliseconds period = std::min(kPollPeriod, atMost);
  context.sleeper.Sleep(period);
  return period;
}

// Searches until a device is open; false when the stop sequence or the limit
// ended the search.
bool SearchUntilOpen(WorkerContext &context, std::optional<std::chrono::milliseconds> limit) {
  SharedState &state = context.state;
  std::chrono::milliseconds waited{0};
  SearchRefusal previous = SearchRefusal::None;
  while (state.Snapshot().Searching()) {
    if (limit && waited >= *limit) return false;
    const int32_t status = context.appDevice.SearchAndOpen();
    state.SearchResult(status);
    PublishRefusal(context, previous);
    // An open device is read at once: nothing is gained by waiting.
    if (status >= 0) break;
    waited += WaitToSearch(context, status, limit ? *limit - waited : kForever);
  }
  return !state.Snapshot().stopRequested;
}

}  // namespace

bool RunDeviceMonitor(WorkerContext &context, std::optional<std::chrono::milliseconds> limit) {
  std::lock_guard lock(context.state.deviceAccess);
  // On stop the window is going away: nothing would show what a read found.
  if (!SearchUntilOpen(context, limit)) return false;

  const DescriptorRead read = context.appDevice.ReadDeviceDescriptor();
  if (read.callSucceeded && read.lengthReceived == read.bytes.size()) {
    const DeviceDescriptor descriptor = *ParseDeviceDescriptor(read.bytes);
    context.state.DeviceFound(descriptor.bcdDevice, descriptor.productId);
  } else {
    std::printf("Error among LastError %d or lengthReceived %d\n",
                read.callSucceeded ? 0 : static_cast<int>(read.lastError),
                static_cast<int>(read.lengthReceived));
    std::fflush(stdout);
    context.appDevice.Release();
    // Not marked found: no question may be asked about a device that cannot be reached.
    RecordFailure(context, texts::kDeviceUnreachable);
    return true;
  }
  context.ui.Invalidate();
  return true;
}

void SendRestartRequest(AppModeDevice &device) { device.SendRestartRequest(); }

void ReleaseAppModeDevice(AppModeDevice &device) { device.Release(); }

}  // namespace tarnwick
