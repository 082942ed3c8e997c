#include "tarnwick/updater/device_monitor.h"

#include <algorithm>
#include <cstdio>

#include "tarnwick/device/device_descriptor.h"
#include "tarnwick/updater/record_failure.h"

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

// Reads the open device's descriptor and tells what it found.
void ReadOpenDevice(WorkerContext &context) {
  const DescriptorRead read = context.appDevice.ReadDeviceDescriptor();
  if (read.callSucceeded && read.lengthReceived == read.bytes.size()) {
    const DeviceDescriptor descriptor = *ParseDeviceDescriptor(read.bytes);
    context.state.DeviceFound(descriptor.bcdDevice, descriptor.productId);
    context.ui.Invalidate();
    return;
  }
  std::printf("Error among LastError %d or lengthReceived %d\n",
              read.callSucceeded ? 0 : static_cast<int>(read.lastError),
              static_cast<int>(read.lengthReceived));
  std::fflush(stdout);
  context.appDevice.Release();
  // Not marked found: no question may be asked about a device that cannot be reached.
  RecordFailure(context,
                FailureAt(FailureKind::NoDevice, FailureStep::Read, DeviceAfter::Untouched));
}

enum class Search { Open, NotYet, Stopped };

// One search, holding the device lock only while it searches and reads: the
// poll's search after a flash runs beside the first monitor's, which has no
// limit, and must not wait behind it. A device that opens is read before the
// lock goes, so no other search takes it in between; one already open (found
// by the other search, or before this pass) is read without a search.
Search SearchOnce(WorkerContext &context, SearchRefusal &previous, int32_t &status) {
  SharedState &state = context.state;
  std::lock_guard lock(state.deviceAccess);
  const StateSnapshot now = state.Snapshot();
  if (now.stopRequested) return Search::Stopped;
  status = now.monitorStatus;
  if (status < 0) {
    status = context.appDevice.SearchAndOpen();
    state.SearchResult(status);
    PublishRefusal(context, previous);
    if (status < 0) return Search::NotYet;
  }
  ReadOpenDevice(context);
  return Search::Open;
}

}  // namespace

bool RunDeviceMonitor(WorkerContext &context, std::optional<std::chrono::milliseconds> limit) {
  std::chrono::milliseconds waited{0};
  SearchRefusal previous = SearchRefusal::None;
  for (;;) {
    int32_t status = 0;
    const Search search = SearchOnce(context, previous, status);
    if (search == Search::Open) return true;
    // On stop the window is going away: nothing would show what a read found.
    if (search == Search::Stopped) return false;
    // Searched once more at the limit: the other search may have found the device meanwhile.
    if (limit && waited >= *limit) return false;
    waited += WaitToSearch(context, status, limit ? *limit - waited : kForever);
  }
}

void SendRestartRequest(AppModeDevice &device) { device.SendRestartRequest(); }

void ReleaseAppModeDevice(AppModeDevice &device) { device.Release(); }

}  // namespace tarnwick
