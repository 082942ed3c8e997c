#include <tarnwick/platform/node_watch_sleeper.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

// A source whose changes are bytes the test writes to a pipe; reading the
// fingerprint takes them, as reading a node listing takes its inotify events.
class PipeSource final : public ChangeSource {
 public:
  PipeSource() {
    if (pipe2(ends_, O_NONBLOCK | O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeSource() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  std::string Fingerprint() const override {
    char byte = 0;
    while (read(ends_[0], &byte, 1) == 1) count_ += byte;
    return std::to_string(count_);
  }
  int ChangeDescriptor() const override { return ends_[0]; }
  // Bytes of 0 leave the fingerprint as it was: other nodes in the folder.
  void Write(char byte) const { ASSERT_EQ(write(ends_[1], &byte, 1), 1); }

 private:
  int ends_[2];
  mutable int count_ = 0;
};

class SilentSource final : public ChangeSource {
 public:
  std::string Fingerprint() const override { return ""; }
};

TEST(NodeWatchSleeper, AChangeOfEitherSourceEndsEveryWaitOfBothKinds) {
  for (int changed = 0; changed < 2; ++changed) {
    SCOPED_TRACE(changed);
    std::vector<std::unique_ptr<ChangeSource>> sources;
    sources.push_back(std::make_unique<PipeSource>());
    sources.push_back(std::make_unique<PipeSource>());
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
    source.Write(1);
    for (std::thread &waiter : waiters) waiter.join();
  }
}

TEST(NodeWatchSleeper, WithASourceThatTellsNoChangesEachWaitIsOnePeriod) {
  std::vector<std::unique_ptr<ChangeSource>> sources;
  sources.push_back(std::make_unique<PipeSource>());
  sources.push_back(std::make_unique<SilentSource>());
  NodeWatchSleeper sleeper(std::move(sources));
  EXPECT_FALSE(sleeper.Hearing());
  // No limit: only the fall-back period ends this wait.
  EXPECT_EQ(sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(0), kForever),
            milliseconds(0));
}

}  // namespace
}  // namespace tarnwick
