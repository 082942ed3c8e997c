#include <tarnwick/flash/device_choice.h>

#include <functional>
#include <optional>
#include <vector>

#include <tarnwick/updater/worker_context.h>

#include "flash_fixture.h"

namespace tarnwick::flash {
namespace {

using std::chrono::milliseconds;

// Virtual time where arrivals are heard of: a wait lasts until the change due
// at `after`, or else all it may; it never polls.
class ChangeAfter final : public Sleeper {
 public:
  ChangeAfter(std::optional<milliseconds> after, std::function<void()> change)
      : after_(after), change_(std::move(change)) {}
  void Sleep(milliseconds) override { ADD_FAILURE() << "a wait for devices that polls"; }
  milliseconds WaitForDevices(DeviceWait, milliseconds, milliseconds atMost) override {
    limits.push_back(atMost);
    if (!after_ || *after_ > atMost) return atMost;
    change_();
    return *std::exchange(after_, std::nullopt);
  }
  std::vector<milliseconds> limits;  // of every wait, in order

 private:
  std::optional<milliseconds> after_;
  std::function<void()> change_;
};

struct BootloaderWaitCase {
  const char *name;
  std::optional<milliseconds> arrivesAfter;
  bool found;
};

class BootloaderWaitTest : public FlashTest,
                           public ::testing::WithParamInterface<BootloaderWaitCase> {
 protected:
  BootloaderWaitTest() : FlashTest(false) {}
};

// After a restart: one wait, for the whole limit, ended by the arrival if any.
TEST_P(BootloaderWaitTest, EndsWhenTheBootloaderArrivesOrFailsAtTheLimit) {
  ChangeAfter sleeper(GetParam().arrivesAfter, [this] {
    setup_.bus.Add(sim::DemoDeviceConfig({true, sim::demo::kOldVersion}));
  });
  const std::optional<BootloaderEntry> device =
      WaitForBootloader(setup_.hid, lister_, {}, sleeper, nullptr);
  EXPECT_EQ(device.has_value(), GetParam().found);
  EXPECT_EQ(sleeper.limits, std::vector<milliseconds>{kBootloaderWaitLimit});
}

INSTANTIATE_TEST_SUITE_P(WaitForBootloader, BootloaderWaitTest,
                         ::testing::Values(BootloaderWaitCase{"Arrives", milliseconds(2500), true},
                                           BootloaderWaitCase{"NeverArrives", std::nullopt, false}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tarnwick::flash
