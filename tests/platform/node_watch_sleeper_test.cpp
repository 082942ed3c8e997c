/*
 * Checks that one sleeper over several change sources wakes waiters of both device kinds, and
 * falls back to a fixed period when a source cannot signal. Pipes the test writes to stand in for
 * device nodes.
 */
#include <tarnwick/platform/node_watch_sleeper.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pipe_sources.h"

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

using testing::PipeSource;
using testing::SilentSource;

TEST(NodeWatchSleeper, AChangeOfEitherSourceEndsEveryWaitOfBothKinds) {
  for (int changed = 0; changed < 2; ++changed) {
    SCOPED_TRACE(changed);
    std::vector<std::unique_ptr<ChangeSource>> sources;
    sources.push_back(std::make_unique<PipeSource>());
    sources.push_back(std::make_unique<PipeSource>());
    // Taken before the move: the unique_ptrs change hands but the source stays where it is on the
    // heap, so the reference holds while the sleeper keeps it.
    const auto &source = static_cast<const PipeSource &>(*sources[changed]);
    NodeWatchSleeper sleeper(std::move(sources));
    ASSERT_TRUE(sleeper.Hearing());
    std::vector<std::thread> waiters;
    for (DeviceWait kind : {DeviceWait::ApplicationMode, DeviceWait::Bootloader}) {
      waiters.emplace_back(
          [&sleeper, kind] { sleeper.WaitForDevices(kind, milliseconds(100), kForever); });
    }
    while (sleeper.Waiting() < 2) std::this_thread::yield();
    source.Write(0);  // heard and read, but nothing came or went
    // Raises the fingerprint from 0 to 1. This one byte must end both waits, which have no limit,
    // or the joins hang.
    source.Write(1);
    for (std::thread &waiter : waiters) waiter.join();
  }
}

TEST(NodeWatchSleeper, WithASourceThatTellsNoChangesEachWaitIsOnePeriod) {
  std::vector<std::unique_ptr<ChangeSource>> sources;
  sources.push_back(std::make_unique<PipeSource>());
  sources.push_back(std::make_unique<SilentSource>());
  NodeWatchSleeper sleeper(std::move(sources));
  // One source without a signal is enough to make this false, even beside a working pipe.
  EXPECT_FALSE(sleeper.Hearing());
  // No limit: only the fall-back period ends this wait.
  EXPECT_EQ(sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(0), kForever),
            milliseconds(0));
}

}  // namespace
}  // namespace tarnwick
