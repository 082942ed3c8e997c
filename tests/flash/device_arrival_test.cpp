// --wait in virtual time: a device plugged in while a command waits, and one
// that never comes, over the simulated bus.

#include <tarnwick/flash/device_arrival.h>

#include <sstream>

#include <tarnwick/flash/command.h>
#include <tarnwick/flash/exit_codes.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

using std::chrono::milliseconds;

// Each wait for devices passes in virtual time, up to one period or what is
// left; the device is plugged in once arriveAt has passed.
class ArrivalSleeper final : public Sleeper {
 public:
  ArrivalSleeper(sim::SimulatedBus &bus, std::optional<milliseconds> arriveAt, bool inBootloader)
      : bus_(bus), arriveAt_(arriveAt), inBootloader_(inBootloader) {}
  void Sleep(milliseconds duration) override { now += duration; }
  milliseconds WaitForDevices(DeviceWait, milliseconds period, milliseconds atMost) override {
    const milliseconds step = std::min(std::max(period, milliseconds(500)), atMost);
    now += step;
    if (arriveAt_ && now >= *arriveAt_ && bus_.Devices().empty()) {
      bus_.Add(sim::DemoDeviceConfig({inBootloader_, sim::demo::kOldVersion, 0}));
    }
    return step;
  }
  milliseconds now{0};

 private:
  sim::SimulatedBus &bus_;
  std::optional<milliseconds> arriveAt_;
  bool inBootloader_;
};

struct WaitCase {
  const char *name;
  Subcommand subcommand;
  bool restart;       // program --restart
  bool inBootloader;  // the mode the device arrives in
  std::optional<milliseconds> arriveAt;
  int exitCode;
  milliseconds waited;  // virtual time at the end
};
void PrintTo(const WaitCase &c, std::ostream *out) { *out << c.name; }

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, TheCommandRunsOnceTheDeviceArrivesOrEndsAtItsLimit) {
  const WaitCase &c = GetParam();
  testing::TempFolder temp;
  const std::string file = (temp.path() / "image.cyacd").string();
  tools::WriteCyacd(DemoImage(), file);
  sim::SimulatedBus bus;
  sim::SimulatedAppModeDevice apps(bus);
  sim::SimulatedHidApi hid(bus);
  ArrivalSleeper sleeper(bus, c.arriveAt, c.inBootloader);
  testing_support::TestPlatform platform(apps, hid, sleeper);
  Command command;
  command.subcommand = c.subcommand;
  command.json = true;
  command.request.file = file;
  command.request.restart = c.restart;
  command.request.waitForApplication = false;
  command.wait = std::chrono::seconds(5);
  std::ostringstream out;
  std::ostringstream err;

  EXPECT_EQ(RunOnPlatform(command, platform, out, err, nullptr), c.exitCode) << out.str();
  EXPECT_EQ(sleeper.now, c.waited) << "before the run's own waits";
  const std::vector<nlohmann::json> lines = JsonLines(out.str());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front()["text"], "Waiting for a matching device to be plugged in; Ctrl+C stops");
  if (c.exitCode == kExitNoDevice) {
    EXPECT_EQ(lines.back()["event"], "error");
    EXPECT_EQ(lines.back()["message"].get<std::string>().rfind(
                  "no matching device arrived within 5 s.", 0),
              0u);
  }
}

constexpr milliseconds kArrival{2000};
INSTANTIATE_TEST_SUITE_P(
    Table, WaitTest,
    ::testing::Values(
        WaitCase{"ListArrives", Subcommand::List, false, false, kArrival, kExitSuccess, kArrival},
        WaitCase{"ProgramArrivesInBootloader", Subcommand::Flash, false, true, kArrival,
                 kExitSuccess, kArrival},
        WaitCase{"LeaveArrives", Subcommand::Leave, false, true, kArrival, kExitSuccess, kArrival},
        WaitCase{"ListNeverArrives", Subcommand::List, false, false, std::nullopt, kExitNoDevice,
                 milliseconds(5000)},
        // Without --restart a device in application mode is not one that program can use.
        WaitCase{"ProgramIgnoresApplicationMode", Subcommand::Flash, false, false, kArrival,
                 kExitNoDevice, milliseconds(5000)},
        WaitCase{"RestartIgnoresBootloader", Subcommand::Restart, false, true, kArrival,
                 kExitNoDevice, milliseconds(5000)}),
    [](const auto &test) { return std::string(test.param.name); });

// The arrival of a restarted program's device: the restart then follows it.
TEST(ArrivalWaitTest, ProgramRestartTakesADeviceThatArrivesInApplicationMode) {
  testing::TempFolder temp;
  const std::string file = (temp.path() / "image.cyacd").string();
  tools::WriteCyacd(DemoImage(), file);
  sim::SimulatedBus bus;
  sim::SimulatedAppModeDevice apps(bus);
  sim::SimulatedHidApi hid(bus);
  ArrivalSleeper sleeper(bus, kArrival, false);
  testing_support::TestPlatform platform(apps, hid, sleeper);
  Command command;
  command.subcommand = Subcommand::Flash;
  command.request.file = file;
  command.request.restart = true;
  command.wait = kForever;
  std::ostringstream out;
  std::ostringstream err;

  EXPECT_EQ(RunOnPlatform(command, platform, out, err, nullptr), kExitSuccess) << err.str();
  EXPECT_EQ(apps.restartRequestsSent(), 1u);
  EXPECT_NE(out.str().find("program: success"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace tarnwick::flash
