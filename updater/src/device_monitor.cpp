#include "tarnwick/updater/device_monitor.h"

#include <cstdio>

#include "tarnwick/updater/record_failure.h"
#include "tarnwick/updater/texts.h"

namespace tarnwick {
namespace {

// Search every 100 ms until a device is open; false when the stop sequence or the limit ended the
// search.
bool SearchUntilOpen(WorkerContext &context, std::optional<std::chrono::milliseconds> limit) {
  SharedState &state = context.state;
  std::chrono::milliseconds waited{0};
  // The stop flag is tested apart from monitorStatus, which each attempt overwrites.
  while (!state.stopRequested && state.monitorStatus < 0) {
    if (limit && waited >= *limit) return false;
    state.monitorStatus = context.appDevice.SearchAndOpen();
    const SearchRefusal refusal = context.appDevice.LastSearchRefusal();
    if (state.searchRefusal.exchange(refusal) != refusal) context.ui.Invalidate();
    context.sleeper.Sleep(kPollPeriod);
    waited += kPollPeriod;
  }
  return !state.stopRequested;
}

}  // namespace

bool RunDeviceMonitor(WorkerContext &context, std::optional<std::chrono::milliseconds> limit) {
  std::lock_guard lock(context.state.deviceAccess);
  // On stop the window is going away: nothing would show what a read found.
  if (!SearchUntilOpen(context, limit)) return false;

  const DescriptorRead read = context.appDevice.ReadDeviceDescriptor();
  if (read.callSucceeded && read.lengthReceived == read.bytes.size()) {
    context.state.deviceVersion = static_cast<uint16_t>(read.bytes[12] | (read.bytes[13] << 8));
    context.state.deviceProductId = static_cast<uint16_t>(read.bytes[10] | (read.bytes[11] << 8));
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
  context.state.deviceState = 0;  // after deviceVersion
  context.ui.Invalidate();
  return true;
}

void SendRestartRequest(AppModeDevice &device) { device.SendRestartRequest(); }

void ReleaseAppModeDevice(AppModeDevice &device) { device.Release(); }

}  // namespace tarnwick
