#include <deque>
#include <functional>
#include <vector>

#include <tarnwick/updater/device_monitor.h>
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>

#include <gtest/gtest.h>

#include "fake_hid_api.h"
#include "test_doubles.h"

namespace tarnwick {
namespace {

using testing_support::RecordingUi;
using testing_support::YieldingSleeper;

class ScriptedDevice final : public AppModeDevice {
 public:
  std::deque<int32_t> searchResults;   // then 0 once the script runs out
  std::deque<SearchRefusal> refusals;  // of each attempt in turn; then none
  std::function<void(int attempt)> onSearch;
  DescriptorRead descriptor;
  int searches = 0, reads = 0, restarts = 0, releases = 0;

  int32_t SearchAndOpen() override {
    ++searches;
    if (onSearch) onSearch(searches);
    refusal = SearchRefusal::None;
    if (!refusals.empty()) {
      refusal = refusals.front();
      refusals.pop_front();
    }
    if (searchResults.empty()) return 0;
    const int32_t r = searchResults.front();
    searchResults.pop_front();
    return r;
  }
  DescriptorRead ReadDeviceDescriptor() override {
    ++reads;
    return descriptor;
  }
  void SendRestartRequest() override { ++restarts; }
  void Release() override { ++releases; }
  SearchRefusal LastSearchRefusal() const override { return refusal; }
  SearchRefusal refusal = SearchRefusal::None;
};

// Hears of arrivals: each wait for devices lasts its whole limit (an hour
// when it has none) in virtual time, as when no device comes.
class HearingSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override { ++sleeps; }
  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds,
                                           std::chrono::milliseconds atMost) override {
    ++waits;
    kinds.push_back(kind);
    limits.push_back(atMost);
    return atMost == kForever ? std::chrono::hours(1) : atMost;
  }
  int sleeps = 0, waits = 0;
  std::vector<DeviceWait> kinds;
  std::vector<std::chrono::milliseconds> limits;
};

DescriptorRead GoodDescriptor(uint16_t bcdDevice) {
  DescriptorRead read;
  read.callSucceeded = true;
  read.lengthReceived = 18;
  read.bytes = {0x12,
                0x01,
                0x00,
                0x02,
                0,
                0,
                0,
                0x40,
                0x2E,
                0x7C,
                0x19,
                0x00,
                static_cast<uint8_t>(bcdDevice & 0xFF),
                static_cast<uint8_t>(bcdDevice >> 8),
                1,
                2,
                0,
                1};
  return read;
}

class DeviceMonitorTest : public testing::Test {
 protected:
  SharedState state;
  ScriptedDevice device;
  YieldingSleeper sleeper;
  RecordingUi ui;
  test::FakeHidApi noHid;  // lists nothing
  FirmwareStore firmware{""};
  cybtldr::Context bootload;
  const CommandLine window{};
  WorkerContext context{state, device, noHid, sleeper, ui, firmware, bootload, window};
};

TEST_F(DeviceMonitorTest, SearchesUntilOpenThenPublishesTheVersionAndKeepsTheDeviceOpen) {
  device.searchResults = {-1, -1, -5};
  device.descriptor = GoodDescriptor(0x0302);
  testing::internal::CaptureStdout();
  RunDeviceMonitor(context);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(device.searches, 4);
  EXPECT_EQ(sleeper.sleeps,
            3);  // a pause after every failed attempt; the open device is read at once
  const StateSnapshot now = state.Snapshot();
  EXPECT_EQ(now.monitorStatus, 0);
  EXPECT_EQ(now.deviceVersion, 0x0302);
  EXPECT_EQ(now.deviceState, 0);
  EXPECT_EQ(device.releases, 0);
  EXPECT_EQ(ui.invalidations(), 1);
}

TEST_F(DeviceMonitorTest, SearchWithALimitEndsWhenItRunsOut) {
  device.searchResults = std::deque<int32_t>(1000, -1);
  EXPECT_FALSE(RunDeviceMonitor(context, std::chrono::seconds(2)));
  EXPECT_EQ(device.searches, 21);  // and once more at the limit
  EXPECT_EQ(state.Snapshot().deviceState, -1);
  EXPECT_EQ(device.reads, 0);
}

TEST_F(DeviceMonitorTest, WhereArrivalsAreHeardOfASearchThatFoundNothingWaitsForOne) {
  HearingSleeper hearing;
  WorkerContext ctx{state, device, noHid, hearing, ui, firmware, bootload, window};
  device.searchResults = {-1, -1};
  device.descriptor = GoodDescriptor(0x0302);
  RunDeviceMonitor(ctx);
  EXPECT_EQ(device.searches, 3);
  EXPECT_EQ(hearing.sleeps, 0);
  EXPECT_EQ(hearing.limits, (std::vector{kForever, kForever}));
  EXPECT_EQ(hearing.kinds, (std::vector(2, DeviceWait::ApplicationMode)));

  // With a limit, a device that never comes costs one wait, with a search on either side.
  SharedState fresh;
  WorkerContext limited{fresh, device, noHid, hearing, ui, firmware, bootload, window};
  device.searches = 0;
  hearing.limits.clear();
  device.searchResults = std::deque<int32_t>(1000, -1);
  EXPECT_FALSE(RunDeviceMonitor(limited, std::chrono::seconds(2)));
  EXPECT_EQ(device.searches, 2);
  EXPECT_EQ(hearing.limits, (std::vector{std::chrono::milliseconds(2000)}));
}

TEST_F(DeviceMonitorTest, DeviceFoundButNotOpenedIsTriedEveryPeriodEvenWhereArrivalsAreHeardOf) {
  HearingSleeper hearing;
  WorkerContext ctx{state, device, noHid, hearing, ui, firmware, bootload, window};
  device.searchResults = {-5, -5, -1};
  device.descriptor = GoodDescriptor(0x0302);
  RunDeviceMonitor(ctx);
  EXPECT_EQ(device.searches, 4);
  EXPECT_EQ(hearing.sleeps, 2);
  EXPECT_EQ(hearing.waits, 1);
}

// The first search after a device appears may meet a node whose permissions
// udev has not yet set: a refusal is shown only when the next attempt meets it too.
TEST_F(DeviceMonitorTest, RefusalIsShownOnlyWhenTwoAttemptsInARowMeetIt) {
  using enum SearchRefusal;
  device.searchResults = {-5, -1, -5, -5, -5};
  device.refusals = {NoPermission, None, NoPermission, NoPermission, InUse};
  device.descriptor = GoodDescriptor(0x0302);
  std::vector<SearchRefusal> shown;  // before each attempt after the first
  device.onSearch = [&](int attempt) {
    if (attempt > 1) shown.push_back(state.Snapshot().searchRefusal);
  };
  RunDeviceMonitor(context);
  EXPECT_EQ(shown, (std::vector{None, None, None, NoPermission, NoPermission}));
  EXPECT_EQ(state.Snapshot().searchRefusal, None);  // the device that opened clears it
}

TEST_F(DeviceMonitorTest, BadDescriptorReadPrintsTheErrorLineAndReleases) {
  const struct {
    DescriptorRead read;
    const char *line;
  } cases[] = {
      {{true, 0, 12, {}}, "Error among LastError 0 or lengthReceived 12\n"},
      {{false, -7, 0, {}}, "Error among LastError -7 or lengthReceived 0\n"},
  };
  for (const auto &c : cases) {
    SharedState fresh;
    WorkerContext ctx{fresh, device, noHid, sleeper, ui, firmware, bootload, window};
    device.descriptor = c.read;
    device.releases = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunDeviceMonitor(ctx);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(texts::kDeviceUnreachable) + "\n");
    EXPECT_EQ(device.releases, 1);
    // Not marked found, so no question is asked about it; the failure says what to do.
    const StateSnapshot now = fresh.Snapshot();
    EXPECT_EQ(now.deviceState, -1);
    EXPECT_EQ(now.failure.kind, FailureKind::NoDevice);
    EXPECT_EQ(DecideStatus(now).line, texts::kDeviceUnreachable);
    EXPECT_EQ(now.deviceVersion, 0);
  }
}

TEST_F(DeviceMonitorTest, PassStartingWithADeviceOpenReadsWithoutSearching) {
  state.SearchResult(0);
  device.descriptor = GoodDescriptor(0x0303);
  RunDeviceMonitor(context);
  EXPECT_EQ(device.searches, 0);
  EXPECT_EQ(state.Snapshot().deviceVersion, 0x0303);
}

TEST_F(DeviceMonitorTest, StopDuringTheSearchEndsThePassEvenWhenAnAttemptOverwritesTheStatus) {
  device.searchResults = {-1, -1, -1, -1};
  device.onSearch = [this](int attempt) {
    if (attempt == 2) state.RequestStop();  // this attempt's status comes after it
  };
  RunDeviceMonitor(context);
  EXPECT_EQ(device.searches, 2);
  EXPECT_EQ(device.reads, 0);
  EXPECT_EQ(state.Snapshot().deviceState, -1);
  EXPECT_EQ(ui.invalidations(), 0);
}

}  // namespace
}  // namespace tarnwick
