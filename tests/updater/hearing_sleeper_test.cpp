#include <tarnwick/updater/hearing_sleeper.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

// Hears what the test tells it.
class ToldSleeper final : public HearingSleeper {
 public:
  bool Hearing() const override { return true; }
  void Tell() { Heard(); }
};

// A lost wakeup leaves a thread waiting without end: the test does not finish.
void UntilWaiting(const HearingSleeper &sleeper, int threads) {
  while (sleeper.Waiting() < threads) std::this_thread::yield();
}

struct Ending {
  const char *name;
  void (*end)(ToldSleeper &);
};

class SeveralWaitersTest : public ::testing::TestWithParam<Ending> {};

// As --all and watch wait: a thread per device and the station's, at the same time.
TEST_P(SeveralWaitersTest, AreAllEndedByOneChangeOrOneWake) {
  ToldSleeper sleeper;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    const DeviceWait kind = i % 2 == 0 ? DeviceWait::Bootloader : DeviceWait::ApplicationMode;
    waiters.emplace_back(
        [&sleeper, kind] { sleeper.WaitForDevices(kind, milliseconds(100), kForever); });
  }
  UntilWaiting(sleeper, 4);
  GetParam().end(sleeper);
  for (std::thread &waiter : waiters) waiter.join();
  EXPECT_EQ(sleeper.Waiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(HearingSleeper, SeveralWaitersTest,
                         ::testing::Values(Ending{"Change", [](ToldSleeper &s) { s.Tell(); }},
                                           Ending{"Wake", [](ToldSleeper &s) { s.Wake(); }}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// Another thread's wait ending on a change does not take it from this one,
// which searched before the change and waits after it.
TEST(HearingSleeper, AChangeSinceAThreadsLastWaitEndsItsNextWaitAtOnce) {
  ToldSleeper sleeper;
  sleeper.Tell();
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever);
  sleeper.Tell();
  std::thread other(
      [&sleeper] { sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever); });
  other.join();
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever);
}

}  // namespace
}  // namespace tarnwick
