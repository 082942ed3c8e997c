// program ends in success only once the programmed device runs its new firmware.

#include <tarnwick/flash/application_wait.h>

#include <csignal>
#include <ostream>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/updater/worker_context.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

using std::chrono::milliseconds;

bool Contains(const nlohmann::json &text, const std::string &words) {
  return text.get<std::string>().find(words) != std::string::npos;
}

class ApplicationWaitTest : public FlashTest {
 protected:
  // The Exit Bootloader packet is lost: the device stays in its bootloader.
  void LoseExit() { sim::ArmSimulatedFault(setup_.device, "exit"); }

  FlashRequest Program(bool wait = true) {
    FlashRequest request = Request(Action::Program, WriteImage(DemoImage()));
    request.waitForApplication = wait;
    return request;
  }
};

TEST_F(ApplicationWaitTest, Program_SucceedsOnceTheDeviceRunsItsNewFirmware) {
  EXPECT_EQ(Run(Program()), kExitSuccess);
  EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Application);
  EXPECT_GT(sleeper_.sleeps, 0);  // the device was away while it restarted
  EXPECT_EQ(events_.at(events_.size() - 2)["event"], "note");
  EXPECT_EQ(Result()["version"], sim::demo::kNewVersion);
}

TEST_F(ApplicationWaitTest, Program_OfADeviceThatStaysInItsBootloaderFailsAtTheLimit) {
  LoseExit();
  EXPECT_EQ(Run(Program()), kExitStaysInBootloader);
  EXPECT_EQ(sleeper_.slept, kApplicationWaitLimit.count());
  EXPECT_EQ(Result()["exit_code"], kExitStaysInBootloader);
  EXPECT_EQ(Result()["result"], Success);  // the library's run itself passed
  EXPECT_TRUE(Contains(Result()["message"], "stays in its bootloader")) << Result();
  EXPECT_FALSE(Result().contains("version"));
}

TEST_F(ApplicationWaitTest, NoWait_SucceedsRightAfterExitBootloader) {
  LoseExit();
  EXPECT_EQ(Run(Program(false)), kExitSuccess);
  EXPECT_EQ(sleeper_.sleeps, 0);
  EXPECT_EQ(setup_.device.CurrentMode(), sim::Mode::Bootloader);
}

TEST_F(ApplicationWaitTest, VerifyAndErase_DoNotWait) {
  LoseExit();
  const std::string file = WriteImage(DemoImage());
  ASSERT_EQ(Run(Program(false)), kExitSuccess);
  for (const Action action : {Action::Verify, Action::Erase}) {
    EXPECT_EQ(Run(Request(action, file)), kExitSuccess) << ActionName(action);
    EXPECT_EQ(sleeper_.sleeps, 0) << ActionName(action);
  }
}

// Waits as an event-driven sleeper does while no device arrives: until Wake,
// else for all it may. A signal comes during the first wait.
class SignalDuringWait final : public Sleeper {
 public:
  explicit SignalDuringWait(frontend::Interruption &interruption) : interruption_(interruption) {}
  void Sleep(milliseconds duration) override { slept += duration; }
  milliseconds WaitForDevices(DeviceWait, milliseconds, milliseconds atMost) override {
    if (waits++ == 0) interruption_.Raise(SIGINT);
    const milliseconds waited = woken_ ? milliseconds{0} : atMost;
    woken_ = false;
    slept += waited;
    return waited;
  }
  void Wake() override { woken_ = true; }

  int waits = 0;
  milliseconds slept{0};

 private:
  frontend::Interruption &interruption_;
  bool woken_ = false;
};

TEST_F(ApplicationWaitTest, Interruption_DuringTheWaitEndsItAtOnce) {
  LoseExit();
  frontend::Interruption interruption;
  SignalDuringWait sleeper(interruption);
  customSleeper_ = &sleeper;
  EXPECT_EQ(Run(Program(), nullptr, &interruption), 130);
  EXPECT_EQ(sleeper.waits, 1);
  EXPECT_EQ(sleeper.slept, milliseconds{0});  // woken, not waited out
  EXPECT_TRUE(Contains(Result()["message"], "interrupted")) << Result();
}

// Passes the list on but cannot tell where a bootloader's HID path sits, as on
// the platforms whose HID paths name no place on the bus.
// Plugs another device in during the first wait.
class PlugInDuringWait final : public Sleeper {
 public:
  PlugInDuringWait(sim::SimulatedBus &bus, sim::DeviceConfig device)
      : bus_(bus), device_(std::move(device)) {}
  void Sleep(milliseconds) override {
    if (!plugged_) bus_.Add(device_);
    plugged_ = true;
  }

 private:
  sim::SimulatedBus &bus_;
  sim::DeviceConfig device_;
  bool plugged_ = false;
};

struct OtherDeviceCase {
  const char *name;
  bool placeKnown;  // the lister tells where the programmed device sits
  bool arrives;     // the other device is plugged in during the wait, not there before
  bool exitLost;    // the programmed device stays in its bootloader
  int exitCode;
};
void PrintTo(const OtherDeviceCase &c, std::ostream *out) { *out << c.name; }

class OtherDeviceTest : public ApplicationWaitTest,
                        public ::testing::WithParamInterface<OtherDeviceCase> {};

// Another Lorvo runs its old firmware in application mode: it is not the one programmed.
TEST_P(OtherDeviceTest, IsNotTakenForTheProgrammedDevice) {
  const OtherDeviceCase &c = GetParam();
  const sim::DeviceConfig other = sim::DemoDeviceConfig({false, sim::demo::kOldVersion});
  PlacelessLister placeless(lister_);
  PlugInDuringWait plugIn(setup_.bus, other);
  if (!c.placeKnown) appLister_ = &placeless;
  if (c.arrives) {
    customSleeper_ = &plugIn;
  } else {
    setup_.bus.Add(other);
  }
  if (c.exitLost) LoseExit();
  EXPECT_EQ(Run(Program()), c.exitCode);
  if (c.exitCode == kExitSuccess) {
    EXPECT_EQ(Result()["version"], sim::demo::kNewVersion);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherDeviceTest,
    ::testing::Values(
        OtherDeviceCase{"ThereBefore", true, false, true, kExitStaysInBootloader},
        OtherDeviceCase{"ThereBeforeAndNoPlace", false, false, true, kExitStaysInBootloader},
        OtherDeviceCase{"ThereBeforeAndNoPlaceWhileItComesBack", false, false, false, kExitSuccess},
        OtherDeviceCase{"ArrivingElsewhere", true, true, true, kExitStaysInBootloader}),
    [](const auto &test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tarnwick::flash
