#include "tarnwick/updater/device_monitor.h"

#include <cstdio>

namespace tarnwick {
namespace {

// Search every 100 ms until a device is open; false when the stop sequence ended the search.
bool SearchUntilOpen(WorkerContext &context) {
  SharedState &state = context.state;
  // The stop flag is tested apart from monitorStatus, which each attempt overwrites.
  while (!state.stopRequested && state.monitorStatus < 0) {
    state.monitorStatus = context.appDevice.SearchAndOpen();
    const bool refused = context.appDevice.LastSearchWasRefused();
    if (state.deviceRefused.exchange(refused) != refused) context.ui.Invalidate();
    context.sleeper.Sleep(kPollPeriod);
  }
  return !state.stopRequested;
}

}  // namespace

void RunDeviceMonitor(WorkerContext &context) {
  std::lock_guard lock(context.state.deviceAccess);
  // On stop the window is going away: nothing would show what a read found.
  if (!SearchUntilOpen(context)) return;

  const DescriptorRead read = context.appDevice.ReadDeviceDescriptor();
  if (read.callSucceeded && read.lengthReceived == read.bytes.size()) {
    context.state.deviceVersion = static_cast<uint16_t>(read.bytes[12] | (read.bytes[13] << 8));
  } else {
    std::printf("Error among LastError %d or lengthReceived %d\n",
                read.callSucceeded ? 0 : static_cast<int>(read.lastError),
                static_cast<int>(read.lengthReceived));
    std::fflush(stdout);
    context.appDevice.Release();
  }
  context.state.deviceState = 0;  // after deviceVersion
  context.ui.Invalidate();
}

void SendRestartRequest(AppModeDevice &device) { device.SendRestartRequest(); }

void ReleaseAppModeDevice(AppModeDevice &device) { device.Release(); }

}  // namespace tarnwick
