#include "winusb_app_mode_device.h"

#include <gtest/gtest.h>

#include <tarnwick/device/ostrel_usb.h>
#include <tarnwick/sim/simulated_bus.h>

#include "simulated_windows_usb_api.h"

namespace tarnwick::windows {
namespace {

// No supported device is attached where these run (Wine has no USB devices);
// Wine's WinUSB aborts the process on any call but WinUsb_Free, so these also
// show that nothing reaches WinUSB without an opened device.

TEST(WinUsbAppModeDevice, FindsNothingWithoutADevice) {
  WinUsbAppModeDevice device;
  EXPECT_EQ(device.SearchAndOpen(), kNoDeviceFound);
}

TEST(WinUsbAppModeDevice, DescriptorReadWithoutADeviceFailsLikeWinUsb) {
  WinUsbAppModeDevice device;
  device.SearchAndOpen();
  const DescriptorRead read = device.ReadDeviceDescriptor();
  EXPECT_FALSE(read.callSucceeded);
  EXPECT_EQ(read.lastError, ERROR_INVALID_HANDLE);
  EXPECT_EQ(read.lengthReceived, 0u);
}

TEST(WinUsbAppModeDevice, RestartAndReleaseWithoutADeviceDoNothing) {
  WinUsbAppModeDevice device;
  device.SendRestartRequest();
  device.Release();
  device.Release();
  EXPECT_EQ(device.ReadDeviceDescriptor().lastError, ERROR_INVALID_HANDLE);
}

// The device class over the simulated bus, through the same calls it makes on Windows.
class WinUsbOverSimulatedBus : public ::testing::Test {
 protected:
  sim::SimulatedDevice &Plug(uint16_t version = 0x0302, OstrelModel model = kLorvo,
                             bool inBootloader = false) {
    sim::DeviceConfig config;
    config.appProductId = model.appProductId;
    config.bootloaderProductId = model.bootloaderProductId;
    config.appVersion = version;
    config.startInBootloader = inBootloader;
    return bus_.Add(config);
  }

  // Every list, file and WinUSB interface made has been released, once.
  void ExpectEverythingReleased() const {
    const SimulatedWindowsUsbApi::Counts c = api_.counts();
    EXPECT_GT(c.listsMade, 0);
    EXPECT_EQ(c.listsMade, c.listsDestroyed);
    EXPECT_EQ(c.filesOpened, c.filesClosed);
    EXPECT_EQ(c.interfacesMade, c.interfacesFreed);
    EXPECT_EQ(c.unknownHandles, 0);
  }

  sim::SimulatedBus bus_;
  SimulatedWindowsUsbApi api_{bus_};
};

TEST_F(WinUsbOverSimulatedBus, ReadsTheDescriptorAndSendsTheRestartRequestByteForByte) {
  sim::SimulatedDevice &device = Plug(0x0302, kTamble);
  {
    WinUsbAppModeDevice app(api_);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    const DescriptorRead read = app.ReadDeviceDescriptor();
    EXPECT_TRUE(read.callSucceeded);
    EXPECT_EQ(read.lengthReceived, 18u);
    EXPECT_EQ(read.bytes, AppDeviceDescriptor(kTamble.appProductId, 0x0302));
    app.SendRestartRequest();
    app.Release();
    app.SendRestartRequest();  // released: nothing more is sent
  }
  const std::vector<std::array<uint8_t, 8>> restartOnly{{0x40, 0x33, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(api_.controlTransfers(), restartOnly);
  EXPECT_EQ(device.Generation(), 1u);  // the device acted on it: it restarted
  ExpectEverythingReleased();
}

TEST_F(WinUsbOverSimulatedBus, LeavesADeviceInItsBootloaderAloneAndFindsTheNextInPlugOrder) {
  Plug(0x0302, kLorvo, /*inBootloader=*/true);  // listed by SetupAPI, but as 7c2e:001a
  Plug(0x0201, kKestrin);
  WinUsbAppModeDevice app(api_);
  ASSERT_EQ(app.SearchAndOpen(), 0);
  EXPECT_EQ(app.ReadDeviceDescriptor().bytes, AppDeviceDescriptor(kKestrin.appProductId, 0x0201));
  app.Release();
  ExpectEverythingReleased();
}

TEST_F(WinUsbOverSimulatedBus, ReleasesTheOpenDeviceBeforeSearchingAgainAndOnDestruction) {
  Plug();
  {
    WinUsbAppModeDevice app(api_);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    ASSERT_EQ(app.SearchAndOpen(), 0);
    EXPECT_EQ(api_.counts().filesOpened, 2);
    EXPECT_EQ(api_.counts().filesClosed, 1);
  }
  ExpectEverythingReleased();
}

}  // namespace
}  // namespace tarnwick::windows
