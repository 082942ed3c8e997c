#include <tarnwick/platform/node_event_sleeper.h>

#include <unistd.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

// A source whose changes are a pipe the test writes to.
class PipeSource final : public ChangeSource {
 public:
  PipeSource() {
    if (pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeSource() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  std::string Fingerprint() const override { return ""; }
  int ChangeDescriptor() const override { return ends_[0]; }
  void Change() { ASSERT_EQ(write(ends_[1], "x", 1), 1); }

 private:
  int ends_[2];
};

// A source that does not signal its changes.
class SilentSource final : public ChangeSource {
 public:
  std::string Fingerprint() const override { return ""; }
};

TEST(NodeEventSleeper, WaitEndsWhenItsKindsNodesChange) {
  PipeSource appMode, bootloader;
  NodeEventSleeper sleeper(appMode, bootloader);
  bootloader.Change();
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever);
  appMode.Change();
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(100), kForever);
}

// The stop sequence wakes before it joins: a thread not yet waiting must not miss it.
TEST(NodeEventSleeper, WakeEndsTheNextWaitOfEachKind) {
  PipeSource appMode, bootloader;
  NodeEventSleeper sleeper(appMode, bootloader);
  sleeper.Wake();
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(100), kForever);
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever);
}

TEST(NodeEventSleeper, WithoutWordOfChangesTheWaitIsOnePeriod) {
  SilentSource appMode;
  PipeSource bootloader;
  NodeEventSleeper sleeper(appMode, bootloader);
  // No limit: only the fall-back period ends this wait.
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(0), kForever);
}

}  // namespace
}  // namespace tarnwick
