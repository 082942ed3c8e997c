#include "tarnwick/windows/arrival_sleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <tarnwick/sim/simulated_bus.h>

#include "simulated_windows_usb_api.h"

namespace tarnwick::windows {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using Call = SimulatedWindowsUsbApi::Call;

// Far longer than any test runs: a wait that ends did so on what it heard.
constexpr milliseconds kLong = hours(1);

class ArrivalSleeperTest : public ::testing::Test {
 protected:
  // A wait under way on its own thread, period and limit both far off.
  std::future<milliseconds> Waiting(ArrivalSleeper &sleeper, DeviceWait kind) {
    return std::async(std::launch::async,
                      [&sleeper, kind] { return sleeper.WaitForDevices(kind, kLong, kLong); });
  }

  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_F(ArrivalSleeperTest, ArrivalEndsTheWaitOfEitherKindWithoutWaitingOutThePeriod) {
  ArrivalSleeper sleeper(api_);
  ASSERT_TRUE(sleeper.Hearing());
  for (DeviceWait kind : {DeviceWait::ApplicationMode, DeviceWait::Bootloader}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::future<milliseconds> wait = Waiting(sleeper, kind);
    bus_.Add();
    EXPECT_LT(wait.get(), kLong);
  }
}

TEST_F(ArrivalSleeperTest, WakeEndsTheWaitsUnderWayAndTheNextOneOfAKindNotWaiting) {
  ArrivalSleeper sleeper(api_);
  ASSERT_TRUE(sleeper.Hearing());
  std::future<milliseconds> wait = Waiting(sleeper, DeviceWait::ApplicationMode);
  sleeper.Wake();
  EXPECT_LT(wait.get(), kLong);
  // The bootloader's wait was not under way: its next one ends at once.
  EXPECT_LT(sleeper.WaitForDevices(DeviceWait::Bootloader, kLong, kLong), kLong);
}

TEST_F(ArrivalSleeperTest, ArrivalHeardBeforeTheWaitEndsItAtOnce) {
  ArrivalSleeper sleeper(api_);
  bus_.Add();
  EXPECT_LT(sleeper.WaitForDevices(DeviceWait::Bootloader, kLong, kLong), kLong);
}

TEST_F(ArrivalSleeperTest, WithoutRegistrationEachWaitIsOnePeriod) {
  api_.Fail(Call::RegisterNotification, 0);
  ArrivalSleeper sleeper(api_);
  EXPECT_FALSE(sleeper.Hearing());
  // A pending Wake ends the sleep at once; the period path reports the period it slept.
  sleeper.Wake();
  EXPECT_EQ(sleeper.WaitForDevices(DeviceWait::ApplicationMode, kLong, hours(2)), kLong);
}

TEST_F(ArrivalSleeperTest, NoArrivalReachesASleeperThatIsGone) {
  { ArrivalSleeper sleeper(api_); }
  bus_.Add();  // would call into freed memory if a registration outlived its sleeper
  EXPECT_EQ(api_.counts().unknownHandles, 0);
}

}  // namespace
}  // namespace tarnwick::windows
