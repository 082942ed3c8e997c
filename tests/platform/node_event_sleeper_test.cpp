#include <tarnwick/platform/node_event_sleeper.h>

#include <gtest/gtest.h>

#include "pipe_sources.h"

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

using testing::PipeSource;
using testing::SilentSource;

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
