#include <tarnwick/sim/simulated_app_mode_device.h>

#include <tarnwick/device/device_descriptor.h>
#include <tarnwick/updater/identities.h>

#include <gtest/gtest.h>

namespace tarnwick::sim {
namespace {

DeviceConfig AppDevice(uint16_t productId, uint16_t version = 0x0100) {
  DeviceConfig c;
  c.appProductId = productId;
  c.appVersion = version;
  c.absentEnumerations = 1;
  return c;
}

// Call this only after a read that delivered a whole descriptor, because the parse result is
// dereferenced unchecked.
uint16_t Version(const DescriptorRead &read) {
  return ParseDeviceDescriptor(read.bytes)->bcdDevice;
}

TEST(SimulatedAppModeDeviceTest, Search_TakesTheFirstSupportedDeviceInPlugOrder) {
  SimulatedBus bus;
  bus.Add(AppDevice(0x0F00, 0x0001));  // not ours
  DeviceConfig inBootloader = AppDevice(0x0019, 0x0019);
  inBootloader.startInBootloader = true;
  bus.Add(inBootloader);
  bus.Add(AppDevice(0x0025, 0x0025));
  bus.Add(AppDevice(0x001B, 0x001B));
  SimulatedAppModeDevice app(bus);

  ASSERT_EQ(app.SearchAndOpen(), 0);
  DescriptorRead read = app.ReadDeviceDescriptor();
  ASSERT_TRUE(read.callSucceeded);
  EXPECT_EQ(read.lengthReceived, 18u);
  EXPECT_EQ(Version(read), 0x0025);
}

TEST(SimulatedAppModeDeviceTest, Search_FindsNothingWithoutAMatchingDevice) {
  SimulatedBus bus;
  bus.Add(AppDevice(0x001A));
  SimulatedAppModeDevice app(bus);
  EXPECT_EQ(app.SearchAndOpen(), -1);
  EXPECT_FALSE(app.ReadDeviceDescriptor().callSucceeded);
}

TEST(SimulatedAppModeDeviceTest, RestartRequest_GoesOnlyThroughAnOpenDeviceAndEndsTheHandle) {
  SimulatedBus bus;
  SimulatedDevice &device = bus.Add(AppDevice(0x0019));
  SimulatedAppModeDevice app(bus);

  app.SendRestartRequest();  // nothing open
  EXPECT_EQ(app.restartRequestsSent(), 0u);
  ASSERT_EQ(app.SearchAndOpen(), 0);
  app.SendRestartRequest();
  EXPECT_EQ(app.restartRequestsSent(), 1u);
  EXPECT_EQ(device.Enumerate(), Mode::Absent);
  EXPECT_EQ(device.Enumerate(), Mode::Bootloader);

  DescriptorRead read = app.ReadDeviceDescriptor();  // the handle outlived its device
  EXPECT_FALSE(read.callSucceeded);
  EXPECT_NE(read.lastError, 0);
  app.SendRestartRequest();
  EXPECT_EQ(app.restartRequestsSent(), 1u);
  app.Release();
  app.Release();
  EXPECT_EQ(app.SearchAndOpen(), -1);
}

TEST(SimulatedAppModeDeviceTest, List_NamesEachSupportedDeviceInApplicationModeByItsPort) {
  SimulatedBus bus;
  bus.Add(AppDevice(0x0999, 0x0001));  // not ours
  DeviceConfig inBootloader = AppDevice(kAppModeProductIds[0]);
  inBootloader.startInBootloader = true;
  bus.Add(inBootloader);
  bus.Add(AppDevice(kAppModeProductIds[2], 0x0105));
  SimulatedAppModeDevice app(bus);

  const std::vector<AppModeEntry> entries = app.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].location, "sim:2") << "ports count every device plugged in";
  EXPECT_EQ(entries[0].productId, kAppModeProductIds[2]);
  EXPECT_EQ(entries[0].version, 0x0105);
  EXPECT_EQ(app.LocationOf("sim:1"), "sim:1") << "the bootloader's HID path is its port";
  EXPECT_EQ(app.LocationOf("/dev/hidraw0"), std::nullopt);
}

TEST(SimulatedAppModeDeviceTest, RestartAt_RestartsOnlyTheDeviceInApplicationModeAtThatPort) {
  SimulatedBus bus;
  SimulatedDevice &first = bus.Add(AppDevice(kAppModeProductIds[0]));
  SimulatedDevice &second = bus.Add(AppDevice(kAppModeProductIds[0]));
  SimulatedAppModeDevice app(bus);

  for (const char *nowhere : {"sim:2", "sim:1x", "1-2", ""}) {
    EXPECT_EQ(app.RestartAt(nowhere), RestartOutcome::NoDevice) << nowhere;
  }
  EXPECT_EQ(app.RestartAt("sim:1"), RestartOutcome::Sent);
  EXPECT_EQ(app.restartRequestsSent(), 1u);
  EXPECT_EQ(second.Enumerate(), Mode::Absent);
  EXPECT_EQ(first.CurrentMode(), Mode::Application);
  EXPECT_EQ(app.RestartAt("sim:1"), RestartOutcome::NoDevice) << "it left application mode";
}

TEST(SimulatedAppModeDeviceTest, ShortDescriptorRead_SucceedsWithFewerBytes) {
  SimulatedBus bus;
  // The call still counts as a success, so a caller has to look at lengthReceived as well.
  bus.Add(AppDevice(0x0019)).ShortenNthDescriptorRead(1, 9);
  SimulatedAppModeDevice app(bus);
  ASSERT_EQ(app.SearchAndOpen(), 0);
  DescriptorRead read = app.ReadDeviceDescriptor();
  EXPECT_TRUE(read.callSucceeded);
  EXPECT_EQ(read.lengthReceived, 9u);
}

}  // namespace
}  // namespace tarnwick::sim
